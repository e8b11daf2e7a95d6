// A button's way to open and close a panel (the settings panel, the device),
// and to switch other objects along with it (the device's own controls).
#pragma once

#include <vector>

#include "common/types.h"

namespace vantor {

class PanelSwitch : public Component {
 public:
  Ref<GameObject> panel;                // the panel opened and closed
  std::vector<Ref<GameObject>> others;  // switched too, each from its own state

  void Switch();

  static void Register(TypeBuilder<PanelSwitch>& t);
};

}  // namespace vantor
