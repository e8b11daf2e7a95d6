// Audio channels as scene components, and the world's audio system behind them:
// the mixer, resource loading of sounds (sync and async) and the headless sink.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/async_loader.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/mixer.h"
#include "platform/core/registry.h"

namespace vt {

using AudioClipPtr = std::shared_ptr<const audio::AudioClip>;

// One per world, made on first use and ended with the world: a device
// pulling from its mixer must be closed before the world goes.
class AudioSystem {
 public:
  static AudioSystem& Get();  // the current world's
  AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  audio::Mixer& mixer() { return mixer_; }

  // A sound by resource path ("Audio/VantorDriver/open"), decoded now; the clip
  // is named by that path. Null (with one warning) when there is none.
  AudioClipPtr LoadSound(const std::string& resourcePath);
  // Decoded off the main thread; `done` runs on the main thread between frames.
  void LoadSoundAsync(const std::string& resourcePath, std::function<void(AudioClipPtr)> done);
  // Delivers finished async loads and frees ended voices (once a frame).
  void BetweenFrames();
  // Headless runs and tests: every async load is delivered at the next frame
  // boundary, so a run is the same however fast the machine decodes.
  bool deterministicLoads = false;

  // Headless: the mix goes to `sink` on virtual time, StepVirtual(dt) each frame.
  void SetSink(std::unique_ptr<audio::AudioSink> sink);
  void StepVirtual(double dt);
  audio::AudioSink* sink() { return sink_.get(); }

  // Listener volume over everything.
  void SetMasterVolume(float v) { mixer_.SetMasterVolume(v); }

  // The listener's volume of one bus, 0..1 (1 unless set). The bus is mixed at that
  // times its stage gain, which leaves the groups room to sound together.
  void SetBusVolume(audio::Bus bus, float volume);
  float BusVolume(audio::Bus bus) const;
  static float StageGain(audio::Bus bus);

 private:
  audio::Mixer mixer_{audio::Mixer::Options{.limiter = true}};
  std::array<float, audio::kBusCount> busVolume_{1.0f, 1.0f, 1.0f};
  std::unique_ptr<audio::AsyncLoader> loader_;
  std::unique_ptr<audio::AudioSink> sink_;
  std::unique_ptr<audio::SinkDriver> driver_;
  std::vector<std::function<void(AudioClipPtr)>> misses_;
};

// An audio channel on a scene object.
class AudioSource : public Component {
 public:
  std::string clipPath;                   // data: resource path of the clip
  float volume = 1;                       // gain, 0..1 (linear)
  bool loop = false;                      // restarts the clip at its end
  bool playOnAwake = false;               // starts playing when the object wakes
  audio::Bus bus = audio::Bus::kEffects;  // data: the group it is mixed in (and whose volume it follows)

  void Awake() override;
  void OnDestroy() override;

  void SetClip(AudioClipPtr c);
  AudioClipPtr clip() const { return clip_; }
  void Play();
  void PlayOneShot(AudioClipPtr c, float volumeScale = 1);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  double time() const;
  void SetTime(double seconds);
  void SetLoop(bool on);
  void SetVolume(float v);
  float GetVolume() const { return volume; }

  static void Register(TypeBuilder<AudioSource>& t);

 private:
  audio::ChannelId channel_;
  AudioClipPtr clip_;
};

}  // namespace vt

VT_ENUM_NAMES(vt::audio::Bus, "Effects", "Voices", "Music");
