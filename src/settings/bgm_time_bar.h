// The music panel's time bar: a slider that follows the panel channel's
// playback position; moving it seeks through the panel (bound in the scene to
// BgmPanel.SetBgmTime).
#pragma once

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace vantor {

class BgmTimeBar : public Component {
 public:
  Ref<Slider> slider;            // its value is the position, seconds
  Ref<AudioSource> audioSource;  // the panel's music channel it follows
  Ref<Text> timeLabel;           // "0:12 / 0:48"; optional

  void LateUpdate() override;

  static void Register(TypeBuilder<BgmTimeBar>& t);

 private:
  int shownSeconds_ = -1, shownLength_ = -1;
};

}  // namespace vantor
