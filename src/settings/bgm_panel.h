// The music panel: plays the chosen background track on its own channel, with
// one play/pause button whose icon shows what a press will do, and a seek.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace vantor {

class BgmPanel : public Component {
 public:
  static constexpr const char* kPlayIcon = "Image/UI/Play";
  static constexpr const char* kPauseIcon = "Image/UI/Pause";
  static constexpr const char* kTimeOutOfRange = "指定的时间超出音频长度范围！";

  Ref<GameObject> PlayButton;  // its picture shows play or pause
  bool isPlayBgm = false;      // the panel's music is playing
  bool isPausing = false;      // paused by the panel (play resumes)
  bool haveChanged = false;    // track changed or ended since the pause (play restarts)
  Ref<Image> playImage;
  static inline Ref<BgmPanel> instance;
  float curVol = 0;            // gain, 0..1 (linear); stored with the scene, nothing reads it
  Ref<AudioSource> bgmSource;  // the panel's music channel
  std::string lastAudioName;   // name of the clip last started
  Ref<Text> statusText;        // says which track is chosen and whether it plays; optional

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

  // Resource path of the chosen track ("" before any choice).
  std::string ChosenTrack() const;
  // What statusText shows: "NO TRACK CHOSEN", or the track's name after "PLAYING",
  // "PAUSED" or "CHOSEN" (chosen, not playing).
  std::string Status() const;

  static void Register(TypeBuilder<BgmPanel>& t);

 private:
  void ShowIcon(const char* path);
};

}  // namespace vantor
