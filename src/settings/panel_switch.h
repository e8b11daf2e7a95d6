// A button's way to open and close a panel (the settings panel).
#pragma once

#include "common/types.h"

namespace vantor {

class PanelSwitch : public Component {
 public:
  Ref<GameObject> panel;  // the panel opened and closed

  void Switch();

  static void Register(TypeBuilder<PanelSwitch>& t);
};

}  // namespace vantor
