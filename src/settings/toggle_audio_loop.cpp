// The loop switch of the music channel.
#include "settings/toggle_audio_loop.h"

#include <nlohmann/json.hpp>

#include "common/listen.h"
#include "platform/core/registry.h"
#include "platform/storage/settings_store.h"

namespace vantor {

using namespace vt;

// Ties a toggle to the looping of an audio source and remembers the choice. Start takes the state
// from the store if the key exists, and otherwise shows the source's own loop flag on the toggle.
// Only then does it subscribe, so restoring does not come back through OnToggleChanged, which sets
// the source and saves.
void ToggleAudioLoop::Start() {
  SettingsStore& store = SettingsStore::Get();
  Toggle* t = loopToggle.get();
  AudioSource* a = audioSource.get();
  if (store.HasKey(loopToggleKey)) {
    // Only a stored 1 means on; any other number reads as off.
    bool on = store.GetInt(loopToggleKey) == 1;
    if (t) t->SetIsOn(on);
    if (a) a->SetLoop(on);
  } else if (t && a) {
    // Nothing is stored here, so the source's own setting keeps deciding until the toggle is first
    // changed.
    t->SetIsOn(a->loop);
  }
  if (t) listener_ = ListenWhileAlive(t->onValueChanged, this, &ToggleAudioLoop::OnToggleChanged);
}

void ToggleAudioLoop::OnDestroy() {
  if (Toggle* t = loopToggle.get()) t->onValueChanged.RemoveListener(listener_);
}

void ToggleAudioLoop::OnToggleChanged(bool isOn) {
  if (AudioSource* a = audioSource.get()) a->SetLoop(isOn);
  SettingsStore& store = SettingsStore::Get();
  store.SetInt(loopToggleKey, isOn ? 1 : 0);
  store.Save();
}

void ToggleAudioLoop::Register(TypeBuilder<ToggleAudioLoop>& t) {
  t.Field("loopToggle", &ToggleAudioLoop::loopToggle)
      .Field("audioSource", &ToggleAudioLoop::audioSource)
      .Field("loopToggleKey", &ToggleAudioLoop::loopToggleKey)
      .Method("OnToggleChanged", &ToggleAudioLoop::OnToggleChanged);
}

VT_REGISTER_COMPONENT(ToggleAudioLoop);

}  // namespace vantor
