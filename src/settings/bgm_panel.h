// The music panel: plays the chosen background track on its own channel, with
// one play/pause button whose icon shows what a press will do, and a seek.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/image.h"

namespace vantor {

class BgmPanel : public Component {
 public:
  static constexpr const char* kPlayIcon = "Image/UI/Play";
  static constexpr const char* kPauseIcon = "Image/UI/Pause";
  static constexpr const char* kTimeOutOfRange = "指定的时间超出音频长度范围！";

  Ref<GameObject> PlayButton;
  bool isPlayBgm = false;
  bool isPausing = false;
  bool haveChanged = false;
  Ref<Image> playImage;
  static inline Ref<BgmPanel> instance;
  float curVol = 0;  // gain, 0..1 (linear); stored with the scene, nothing reads it
  Ref<AudioSource> bgmSource;
  std::string lastAudioName;

  void Awake() override { instance = Ref<BgmPanel>(this); }
  void Start() override;
  void Update() override;

  void ChangeBgm(vt::AudioClipPtr audioClip);
  void PlayPanelBgm();
  void PlayOrPause();
  void KeepPlayOrPause();
  void PausePanelBgm();
  void UnPausePanelBgm();
  void SetBgmTime(float time);

  static void Register(TypeBuilder<BgmPanel>& t);

 private:
  void ShowIcon(const char* path);
};

}  // namespace vantor
