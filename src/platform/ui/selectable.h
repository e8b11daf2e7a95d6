// The base of the interface controls (button, toggle, slider): whether the
// user may operate them. Pointer hits on a control's parts reach the control.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class Selectable : public Component {
 public:
  // Fingers are wider than most drawn controls: the hit rectangle of a control
  // is at least this many design pixels each way, centred on the drawn one.
  static constexpr float kMinHitSize = 120;

  bool interactable = true;  // accepts presses; when false the control ignores the pointer

  // Live, enabled, on an active object and interactable.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

 protected:
  template <class T>
  static void RegisterSelectableFields(TypeBuilder<T>& t) {
    t.Field("interactable", static_cast<bool T::*>(&Selectable::interactable));
  }
};

}  // namespace vt
