// The sound service and its clip cache.
#include "services/sound_manager.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "services/tip.h"

namespace vantor {

using namespace vt;

void SoundManager::Awake() {
  instance = Ref<SoundManager>(this);
  audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
}

void SoundManager::Play(const std::string& path) {
  if (SoundManager* s = instance.get()) s->PlaySound(path, 1);
}

float SoundManager::LastLength() {
  SoundManager* s = instance.get();
  return s ? s->curLength : 0.0f;
}

AudioClipPtr SoundManager::LoadAudio(const std::string& path) {
  ++loads;
  return AudioSystem::Get().LoadSound(path);
}

AudioClipPtr SoundManager::GetAudio(const std::string& path) {
  auto it = dictAudio.find(path);
  if (it == dictAudio.end()) {
    AudioClipPtr c = LoadAudio(path);
    if (!c) c = std::make_shared<const audio::AudioClip>(path, std::vector<float>{});
    it = dictAudio.emplace(path, std::move(c)).first;
  }
  return it->second;
}

float SoundManager::GetAudioLength(const std::string& path) {
  AudioClipPtr c = GetAudio(path);
  return c ? static_cast<float>(c->Length()) : 0.0f;
}

void SoundManager::PlaySound(const std::string& path, float volume) {
  AudioClipPtr c = GetAudio(path);
  if (audioSource) audioSource->PlayOneShot(c, volume);
  curLength = GetAudioLength(path);
  Tip::CaptionFor(path, curLength);  // its words, for as long as it lasts, when captions are on
}

void SoundManager::StopSound() {
  if (audioSource) audioSource->Stop();
}

void SoundManager::PlayBGM(const std::string& name, float volume) { StartCoroutine(LoadAndPlayBGM(name, volume)); }

Routine SoundManager::LoadAndPlayBGM(std::string name, float volume) {
  if (audioSourceBgm) audioSourceBgm->Stop();
  struct Pending {
    bool done = false;
    AudioClipPtr clip;
  };
  auto pending = std::make_shared<Pending>();
  AudioSystem::Get().LoadSoundAsync(name, [pending](AudioClipPtr c) {
    pending->clip = std::move(c);
    pending->done = true;
  });
  while (!pending->done) co_await NextFrame{};
  if (pending->clip) {
    if (audioSourceBgm) {
      audioSourceBgm->SetClip(pending->clip);
      audioSourceBgm->SetVolume(volume);
      audioSourceBgm->Play();
    }
  } else {
    Log::Error("Failed to load audio: " + name);
  }
}

void SoundManager::StopBGM() {
  if (audioSourceBgm) audioSourceBgm->Stop();
}
void SoundManager::PauseAudio() {
  if (audioSourceBgm) audioSourceBgm->Pause();
}
void SoundManager::UnPause() {
  if (audioSourceBgm) audioSourceBgm->UnPause();
}
void SoundManager::ChangeVolume(float volume) {
  if (audioSource) audioSource->SetVolume(volume);
}

void SoundManager::Register(TypeBuilder<SoundManager>& t) {
  t.Field("audioSourceBgm", &SoundManager::audioSourceBgm)
      .Field("curLength", &SoundManager::curLength)
      .Method("StopSound", &SoundManager::StopSound)
      .Method("StopBGM", &SoundManager::StopBGM)
      .Method("PauseAudio", &SoundManager::PauseAudio)
      .Method("UnPause", &SoundManager::UnPause)
      .Method("ChangeVolume", &SoundManager::ChangeVolume);
}

VT_REGISTER_COMPONENT(SoundManager);

}  // namespace vantor
