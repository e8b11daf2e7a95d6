// Track entries of the music panel.
#include "settings/set_audio_name.h"

#include "platform/core/registry.h"
#include "settings/bgm_panel.h"

namespace vantor {

using namespace vt;

// Labels a track entry, lights it while its track is the chosen one, and hands its clip to the
// BgmPanel instance when picked. ToChangeBgm passes on a clip that is still alive at once;
// otherwise it starts one load, and Deliver finishes the job. The entry holds its clip only
// weakly, so a clip nobody else keeps is loaded again at the next choice.
std::string SetAudioName::ClipName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetAudioName::Start() {
  text = Ref<Text>(gameObject()->GetComponentInChildren<Text>());
  if (Text* t = text.get()) t->SetText(ClipName(audioClip));
  plate_ = Ref<Image>(GetComponent<Image>());
  if (Image* i = plate_.get()) plainColor_ = i->color;
}

void SetAudioName::LateUpdate() {
  Image* i = plate_.get();
  if (!i) return;
  const BgmPanel* p = BgmPanel::instance.get();
  // An entry without a track stays plain, even if the panel's chosen track is empty as well.
  i->color = p && !audioClip.empty() && p->ChosenTrack() == audioClip ? chosenColor : plainColor_;
}

void SetAudioName::ToChangeBgm() {
  if (AudioClipPtr clip = loaded_.lock()) {
    if (BgmPanel* p = BgmPanel::instance.get()) p->ChangeBgm(clip);
    return;
  }
  if (loading_) return;  // the choice is handed over when the track arrives
  loading_ = true;
  // The callback holds a Ref, not a bare pointer, because the entry may be gone by the time the
  // load ends; Deliver checks for that.
  Ref<SetAudioName> self(this);
  AudioSystem::Get().LoadSoundAsync(audioClip, [self](AudioClipPtr clip) { Deliver(self, std::move(clip)); });
}

void SetAudioName::Deliver(Ref<SetAudioName> self, AudioClipPtr clip) {
  SetAudioName* e = self.get();
  if (!e) return;
  // Cleared before the clip is checked, so that after a failed load choosing the entry again
  // starts a new one.
  e->loading_ = false;
  if (!clip) return;  // the loader has logged why
  e->loaded_ = clip;
  if (BgmPanel* p = BgmPanel::instance.get()) p->ChangeBgm(std::move(clip));
}

void SetAudioName::Register(TypeBuilder<SetAudioName>& t) {
  t.Field("audioClip", &SetAudioName::audioClip)
      .Field("chosenColor", &SetAudioName::chosenColor)
      .Method("ToChangeBgm", &SetAudioName::ToChangeBgm);
}

VT_REGISTER_COMPONENT(SetAudioName);

}  // namespace vantor
