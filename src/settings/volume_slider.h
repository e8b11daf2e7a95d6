// A slider tied to the volume of one audio channel (or of whole buses: the effects
// slider), kept in the settings store.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"

namespace vantor {

class VolumeSlider : public Component {
 public:
  Ref<AudioSource> audioSource;        // the channel whose volume it sets
  Ref<Slider> volumeSlider;            // value is the gain, 0..1
  Ref<Image> volumeIcon;               // the icon beside the slider; left as the scene sets it
  std::string saveKey = "GameVolume";  // settings store key
  float defaultVolume = 0.7f;          // gain, 0..1 (linear)
  std::vector<vt::audio::Bus> buses;   // buses whose listener volume it sets too (none: the channel's only)

  void Start() override;
  void OnDestroy() override;

  void InitializeUI();
  void LoadVolume();
  void SetVolume(float value);
  void ResetToDefault();

  static void Register(TypeBuilder<VolumeSlider>& t);

 private:
  int listener_ = 0;
};

}  // namespace vantor
