// Keeps one toggle's on/off state in the settings store across launches, with
// a manual save and a clearing of the stored state.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/ui/toggle.h"

namespace vantor {

class ToggleSaver : public Component {
 public:
  Ref<Toggle> targetToggle;             // the toggle whose state is kept
  std::string saveKey = "ToggleState";  // settings store key

  void Start() override;
  void OnDestroy() override;

  void OnToggleValueChanged(bool isOn);
  void ManualSaveToggleState();
  void ClearSavedState();

  static void Register(TypeBuilder<ToggleSaver>& t);

 private:
  int listener_ = 0;
};

}  // namespace vantor
