// The put-on-the-belt button: pressing it shows the belt and hides itself.
#pragma once

#include "common/types.h"

namespace vantor {

class SetBelt : public Component {
 public:
  Ref<GameObject> belt;  // the belt object this button shows when pressed

  void OnPointerClick(const PointerEventData&) override { Press(); }
  void Press();
  static void Register(TypeBuilder<SetBelt>& t);
};

}  // namespace vantor
