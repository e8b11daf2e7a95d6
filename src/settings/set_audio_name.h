// One entry of the music panel's track list: labelled with its track's name,
// it hands the track to the panel when chosen. The track is decoded off the
// main thread the first time it is chosen. The entry of the chosen track is lit.
#pragma once

#include <memory>
#include <string>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace vantor {

class SetAudioName : public Component {
 public:
  std::string audioClip;  // resource path of the track ("Audio/Music/Harbor")
  Ref<Text> text;
  vt::Color chosenColor{0.08f, 0.72f, 0.65f, 1};  // the entry's plate while its track is the chosen one

  void Start() override;
  void LateUpdate() override;
  void ToChangeBgm();

  // The name a track is shown by: the last part of its resource path.
  static std::string ClipName(const std::string& path);

  static void Register(TypeBuilder<SetAudioName>& t);

 private:
  static void Deliver(Ref<SetAudioName> self, vt::AudioClipPtr clip);
  std::weak_ptr<const vt::audio::AudioClip> loaded_;  // kept alive by the panel's channel while in use
  bool loading_ = false;
  Ref<Image> plate_;  // this entry's own image, found when it starts
  vt::Color plainColor_;
};

}  // namespace vantor
