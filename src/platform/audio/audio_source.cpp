// The world's audio system and the audio channel component.
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_log.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace vt {

// ---------------------------------------------------------------- AudioSystem

AudioSystem& AudioSystem::Get() { return World::Get().Service<AudioSystem>(); }

// Effects, voices, music: speech a little over the clicks and belt sounds, music
// under both; what several of them sum to above the ceiling the limiter takes.
float AudioSystem::StageGain(audio::Bus bus) {
  switch (bus) {
    case audio::Bus::kEffects:
      return 0.8f;
    case audio::Bus::kVoices:
      return 0.9f;
    case audio::Bus::kMusic:
      return 0.7f;
  }
  return 0.0f;
}

void AudioSystem::SetBusVolume(audio::Bus bus, float volume) {
  const auto i = static_cast<size_t>(bus);
  if (i >= busVolume_.size() || std::isnan(volume)) {
    Log::Warning("audio: a bus volume needs a bus and a number");
    return;
  }
  busVolume_[i] = std::clamp(volume, 0.0f, 1.0f);
  mixer_.SetBusGain(bus, busVolume_[i] * StageGain(bus));
}

float AudioSystem::BusVolume(audio::Bus bus) const {
  const auto i = static_cast<size_t>(bus);
  return i < busVolume_.size() ? busVolume_[i] : 0.0f;
}

AudioSystem::AudioSystem() {
  audio::SetAudioLogHook([](int level, const std::string& text) {
    Log::Write(level >= 2 ? LogLevel::Error : level == 1 ? LogLevel::Warning : LogLevel::Info, text);
  });
  // Music is what loads off the main thread. The last track decoded is kept, so choosing
  // it again hands over the same samples rather than decoding it afresh; 8 MB holds
  // 43 s of mono music, more than the longest track in content. That copy costs nothing while
  // the track plays (the channel holds the same samples); tracks chosen before it are
  // let go rather than kept around at 7 MB each, and decode again in the background.
  constexpr size_t kKeptMusicBytes = size_t(8) << 20;
  loader_ = std::make_unique<audio::AsyncLoader>(audio::AsyncLoader::LoadFn{}, kKeptMusicBytes);
  for (int b = 0; b < audio::kBusCount; ++b) SetBusVolume(static_cast<audio::Bus>(b), 1.0f);
}

AudioClipPtr AudioSystem::LoadSound(const std::string& resourcePath) {
  auto file = Resources::Resolve(resourcePath, ResourceKind::Sound);
  if (!file) return nullptr;
  auto clip = audio::LoadClip(*file);
  return clip ? clip->WithName(resourcePath) : nullptr;
}

void AudioSystem::LoadSoundAsync(const std::string& resourcePath, std::function<void(AudioClipPtr)> done) {
  auto file = Resources::Resolve(resourcePath, ResourceKind::Sound);
  if (!file) {
    misses_.push_back(std::move(done));  // still answered between frames, like any load
    return;
  }
  loader_->Load(*file, [done, resourcePath](const std::string&, AudioClipPtr c) {
    done(c ? c->WithName(resourcePath) : nullptr);
  });
}

void AudioSystem::BetweenFrames() {
  auto misses = std::move(misses_);
  misses_.clear();
  for (auto& f : misses) f(nullptr);
  if (deterministicLoads) loader_->WaitUntilDecoded();
  loader_->PumpCompleted();
  mixer_.Collect();
}

void AudioSystem::SetSink(std::unique_ptr<audio::AudioSink> sink) {
  driver_.reset();
  sink_ = std::move(sink);
  if (sink_) driver_ = std::make_unique<audio::SinkDriver>(mixer_, *sink_);
}

void AudioSystem::StepVirtual(double dt) {
  if (driver_) driver_->Step(dt);
}

namespace {
// Once per world: async completions and voice clean-up at the start of each frame.
struct AudioFrameHook {
  AudioFrameHook() {
    World::Get().AddPhase(FramePhase::Input, [](float) { AudioSystem::Get().BetweenFrames(); });
  }
};
}  // namespace

// ---------------------------------------------------------------- AudioSource

void AudioSource::Awake() {
  World::Get().Service<AudioFrameHook>();
  auto& m = AudioSystem::Get().mixer();
  channel_ = m.CreateChannel();
  m.SetVolume(channel_, volume);
  m.SetLoop(channel_, loop);
  m.SetBus(channel_, bus);
  if (!clipPath.empty()) SetClip(AudioSystem::Get().LoadSound(clipPath));
  if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
  if (channel_) AudioSystem::Get().mixer().DestroyChannel(channel_);
  channel_ = {};
}

void AudioSource::SetClip(AudioClipPtr c) {
  clip_ = std::move(c);
  if (channel_) AudioSystem::Get().mixer().SetClip(channel_, clip_);
}

void AudioSource::Play() {
  if (!channel_) return;
  AudioSystem::Get().mixer().Play(channel_);
  if (auto hook = World::Get().observer.onSound)
    hook(*this, clip_ ? clip_->Name() : std::string(), clip_ ? clip_->Length() : 0.0);
}

void AudioSource::PlayOneShot(AudioClipPtr c, float volumeScale) {
  if (!channel_) return;
  AudioSystem::Get().mixer().PlayOneShot(channel_, c, volumeScale);
  if (auto hook = World::Get().observer.onSound) hook(*this, c ? c->Name() : std::string(), c ? c->Length() : 0.0);
}

void AudioSource::Stop() {
  if (!channel_) return;
  AudioSystem::Get().mixer().Stop(channel_);
  if (auto hook = World::Get().observer.onSoundStop) hook(*this);
}

void AudioSource::Pause() {
  if (channel_) AudioSystem::Get().mixer().Pause(channel_);
}
void AudioSource::UnPause() {
  if (channel_) AudioSystem::Get().mixer().UnPause(channel_);
}
bool AudioSource::isPlaying() const { return channel_ && AudioSystem::Get().mixer().IsPlaying(channel_); }
double AudioSource::time() const { return channel_ ? AudioSystem::Get().mixer().GetTime(channel_) : 0.0; }
void AudioSource::SetTime(double s) {
  if (channel_) AudioSystem::Get().mixer().SetTime(channel_, s);
}
void AudioSource::SetLoop(bool on) {
  loop = on;
  if (channel_) AudioSystem::Get().mixer().SetLoop(channel_, on);
}
void AudioSource::SetVolume(float v) {
  volume = std::clamp(v, 0.0f, 1.0f);
  if (channel_) AudioSystem::Get().mixer().SetVolume(channel_, volume);
}

void AudioSource::Register(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clipPath)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("bus", &AudioSource::bus)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("SetVolume", &AudioSource::SetVolume);
}

VT_REGISTER_COMPONENT(AudioSource);

}  // namespace vt
