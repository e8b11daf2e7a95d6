// A toggle that switches looping of one audio channel, its state kept in the settings store.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/toggle.h"

namespace vantor {

class ToggleAudioLoop : public Component {
 public:
  Ref<Toggle> loopToggle;                         // on = the channel loops
  Ref<AudioSource> audioSource;                   // the channel switched
  std::string loopToggleKey = "LoopToggleState";  // settings store key

  void Start() override;
  void OnDestroy() override;

  void OnToggleChanged(bool isOn);

  static void Register(TypeBuilder<ToggleAudioLoop>& t);

 private:
  int listener_ = 0;
};

}  // namespace vantor
