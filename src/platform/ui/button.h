// A push button: a click (press and release over it) calls onClick.
#pragma once

#include "platform/ui/selectable.h"

namespace vt {

class Button : public Selectable {
 public:
  EventList onClick;  // listeners called in order on each press

  // What a click does; ignored while not interactable.
  void Press();

  void OnPointerClick(const PointerEventData&) override { Press(); }

  static void Register(TypeBuilder<Button>& t);
};

}  // namespace vt
