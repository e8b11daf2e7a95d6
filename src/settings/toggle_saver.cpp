// A toggle's stored state: restored at start, saved at every change.
#include "settings/toggle_saver.h"

#include <nlohmann/json.hpp>

#include "common/listen.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/storage/settings_store.h"

namespace vantor {

using namespace vt;

// Restores a toggle from the settings store and writes each later change back. Start subscribes
// after restoring, so the restored value is not saved again by this component. Without a stored
// key the toggle keeps the state it already has. Manual saving and clearing work on the same key,
// and each ends with Save.
void ToggleSaver::Start() {
  SettingsStore& store = SettingsStore::Get();
  Toggle* t = targetToggle.get();
  if (t && store.HasKey(saveKey)) t->SetIsOn(store.GetInt(saveKey) == 1);
  if (t) listener_ = ListenWhileAlive(t->onValueChanged, this, &ToggleSaver::OnToggleValueChanged);
}

void ToggleSaver::OnDestroy() {
  if (Toggle* t = targetToggle.get()) t->onValueChanged.RemoveListener(listener_);
}

void ToggleSaver::OnToggleValueChanged(bool isOn) {
  SettingsStore& store = SettingsStore::Get();
  store.SetInt(saveKey, isOn ? 1 : 0);
  store.Save();
  Log::Info(std::string("Toggle状态已保存: ") + TrueFalse(isOn));
}

// Stores the toggle's present state without waiting for a change, which also covers a state that
// was never changed and so never stored. A missing toggle is stored as off.
void ToggleSaver::ManualSaveToggleState() {
  bool on = targetToggle && targetToggle->isOn;
  SettingsStore& store = SettingsStore::Get();
  store.SetInt(saveKey, on ? 1 : 0);
  store.Save();
  Log::Info(std::string("手动保存完成，状态: ") + TrueFalse(on));
}

// Removes only the stored value: the toggle keeps its present state, and its next change creates
// the key again.
void ToggleSaver::ClearSavedState() {
  SettingsStore& store = SettingsStore::Get();
  store.DeleteKey(saveKey);
  store.Save();
  Log::Info("已清除保存的Toggle状态");
}

void ToggleSaver::Register(TypeBuilder<ToggleSaver>& t) {
  t.Field("targetToggle", &ToggleSaver::targetToggle)
      .Field("saveKey", &ToggleSaver::saveKey)
      .Method("OnToggleValueChanged", &ToggleSaver::OnToggleValueChanged)
      .Method("ManualSaveToggleState", &ToggleSaver::ManualSaveToggleState)
      .Method("ClearSavedState", &ToggleSaver::ClearSavedState);
}

VT_REGISTER_COMPONENT(ToggleSaver);

}  // namespace vantor
