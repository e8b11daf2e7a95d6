// The music panel's playback state and its play/pause icon.
#include "settings/bgm_panel.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "settings/set_audio_name.h"

namespace vantor {

using namespace vt;

void BgmPanel::Start() {
  playImage = Ref<Image>(PlayButton ? PlayButton->GetComponent<Image>() : nullptr);
  isPlayBgm = false;
}

void BgmPanel::ShowIcon(const char* path) {
  if (Image* i = playImage.get()) i->SetSprite(path);
}

// A track that does not loop stops by itself. Left alone, the button would go
// on showing "pause" and a press would pause a silent channel: once the track
// has ended the panel is stopped, and the next press plays the track again
// from its beginning.
void BgmPanel::Update() {
  AudioSource* s = bgmSource.get();
  if (isPlayBgm && s && s->clip() && !s->loop && !s->isPlaying()) {
    isPlayBgm = false;
    haveChanged = true;
    ShowIcon(kPlayIcon);
  }
  if (Text* t = statusText.get(); t && t->text != Status()) t->SetText(Status());
}

std::string BgmPanel::ChosenTrack() const {
  const AudioSource* s = bgmSource.get();
  return s && s->clip() ? s->clip()->Name() : std::string();
}

std::string BgmPanel::Status() const {
  const std::string track = ChosenTrack();
  if (track.empty()) return "NO TRACK CHOSEN";
  const char* state = isPlayBgm ? "PLAYING" : isPausing && !haveChanged ? "PAUSED" : "CHOSEN";
  return std::string(state) + "  " + SetAudioName::ClipName(track);
}

void BgmPanel::ChangeBgm(AudioClipPtr audioClip) {
  if (AudioSource* s = bgmSource.get()) s->SetClip(std::move(audioClip));
  haveChanged = true;
  if (isPlayBgm) PlayPanelBgm();
}

void BgmPanel::PlayPanelBgm() {
  AudioSource* s = bgmSource.get();
  std::string name = s && s->clip() ? s->clip()->Name() : std::string();
  if (name == lastAudioName && isPlayBgm) return;
  isPlayBgm = true;
  haveChanged = false;
  if (s) {
    s->SetTime(0);  // from the beginning, also after a pause or a track's end
    s->Play();
  }
  lastAudioName = name;
  ShowIcon(kPauseIcon);
}

void BgmPanel::PlayOrPause() {
  if (isPlayBgm)
    PausePanelBgm();
  else if (!isPausing || haveChanged)
    PlayPanelBgm();
  else
    UnPausePanelBgm();
}

void BgmPanel::PausePanelBgm() {
  isPlayBgm = false;
  isPausing = true;
  if (AudioSource* s = bgmSource.get()) s->Pause();
  ShowIcon(kPlayIcon);
}

void BgmPanel::UnPausePanelBgm() {
  if (AudioSource* s = bgmSource.get()) s->UnPause();
  isPlayBgm = true;
  ShowIcon(kPauseIcon);
}

void BgmPanel::KeepPlayOrPause() {
  if (isPlayBgm && haveChanged) PlayPanelBgm();
}

void BgmPanel::SetBgmTime(float time) {
  AudioSource* s = bgmSource.get();
  if (!s || !isPlayBgm) return;
  double length = s->clip() ? s->clip()->Length() : 0.0;
  if (time >= 0 && time <= length)
    s->SetTime(time);
  else
    Log::Warning(kTimeOutOfRange);
}

void BgmPanel::Register(TypeBuilder<BgmPanel>& t) {
  t.Field("PlayButton", &BgmPanel::PlayButton)
      .Field("isPlayBgm", &BgmPanel::isPlayBgm)
      .Field("isPausing", &BgmPanel::isPausing)
      .Field("haveChanged", &BgmPanel::haveChanged)
      .Field("curVol", &BgmPanel::curVol)
      .Field("bgmSource", &BgmPanel::bgmSource)
      .Field("lastAudioName", &BgmPanel::lastAudioName)
      .Field("statusText", &BgmPanel::statusText)
      .Method("PlayPanelBgm", &BgmPanel::PlayPanelBgm)
      .Method("PlayOrPause", &BgmPanel::PlayOrPause)
      .Method("KeepPlayOrPause", &BgmPanel::KeepPlayOrPause)
      .Method("PausePanelBgm", &BgmPanel::PausePanelBgm)
      .Method("UnPausePanelBgm", &BgmPanel::UnPausePanelBgm)
      .Method("SetBgmTime", &BgmPanel::SetBgmTime);
}

VT_REGISTER_COMPONENT(BgmPanel);

}  // namespace vantor
