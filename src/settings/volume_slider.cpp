// The music volume slider and its stored value.
#include "settings/volume_slider.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/listen.h"
#include "platform/core/registry.h"
#include "platform/storage/settings_store.h"

namespace vantor {

using namespace vt;

// Drives the volume of an audio source and of the listed buses from one slider and stores it.
// Start sets up the slider's range, loads the stored volume, and subscribes last, so that loading
// applies the volume through one direct call. SetVolume is the common end of loading, dragging and
// resetting.
void VolumeSlider::Start() {
  InitializeUI();
  LoadVolume();
  if (Slider* s = volumeSlider.get()) listener_ = ListenWhileAlive(s->onValueChanged, this, &VolumeSlider::SetVolume);
}

void VolumeSlider::OnDestroy() {
  if (Slider* s = volumeSlider.get()) s->onValueChanged.RemoveListener(listener_);
}

void VolumeSlider::InitializeUI() {
  if (Slider* s = volumeSlider.get()) {
    s->SetMinValue(0);
    s->SetMaxValue(1);
    // Whole-number steps in a range of 0 to 1 would leave only silence and full volume.
    s->SetWholeNumbers(false);
  }
}

void VolumeSlider::LoadVolume() {
  float v = SettingsStore::Get().GetFloat(saveKey, defaultVolume);
  // A stored volume outside 0..1 (a hand-edited file) is taken to the nearest end.
  v = std::clamp(v, 0.0f, 1.0f);
  if (Slider* s = volumeSlider.get()) s->SetValue(v);
  // Called directly since the listener is not added yet; it also applies the stored volume when
  // there is no slider.
  SetVolume(v);
}

void VolumeSlider::SetVolume(float value) {
  if (AudioSource* a = audioSource.get()) a->SetVolume(value);
  for (vt::audio::Bus b : buses) AudioSystem::Get().SetBusVolume(b, value);
  SettingsStore::Get().SetFloat(saveKey, value);
}

void VolumeSlider::ResetToDefault() {
  if (Slider* s = volumeSlider.get()) s->SetValue(defaultVolume);
  // Needed besides moving the slider, which may be missing or already stand at the default and
  // then report no change. Setting the same volume twice does no harm.
  SetVolume(defaultVolume);
}

void VolumeSlider::Register(TypeBuilder<VolumeSlider>& t) {
  t.Field("audioSource", &VolumeSlider::audioSource)
      .Field("volumeSlider", &VolumeSlider::volumeSlider)
      .Field("volumeIcon", &VolumeSlider::volumeIcon)
      .Field("saveKey", &VolumeSlider::saveKey)
      .Field("defaultVolume", &VolumeSlider::defaultVolume)
      .Field("buses", &VolumeSlider::buses)
      .Method("SetVolume", &VolumeSlider::SetVolume)
      .Method("ResetToDefault", &VolumeSlider::ResetToDefault);
}

VT_REGISTER_COMPONENT(VolumeSlider);

}  // namespace vantor
