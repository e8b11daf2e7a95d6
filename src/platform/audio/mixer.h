// The software mixer: channels with a main voice and overlapping one-shots, summed into
// float stereo at kMixRate. Commands come from the main thread, Render from the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/limiter.h"

namespace vt::audio {

// A channel handle: a slot plus the generation it was created with, so a handle
// to a destroyed channel stays invalid even after its slot is reused.
struct ChannelId {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: no channel
  explicit operator bool() const { return generation != 0; }
  bool operator==(const ChannelId&) const = default;
};

// The group a channel's sound is mixed in; each has a gain of its own, so the groups
// can be balanced against each other and given to the listener as separate volumes.
enum class Bus : int32_t { kEffects, kVoices, kMusic };
inline constexpr int kBusCount = 3;

// Hears the mix as it is rendered (the moment recorder keeps it); called on
// the thread that renders, after each Render, with what Render wrote.
class MixTap {
 public:
  virtual ~MixTap() = default;
  virtual void OnMix(const float* interleaved, int frames) = 0;
};

class Mixer {
 public:
  struct Options {
    // The master bus goes through a look-ahead limiter (and so comes out
    // Limiter::kLookAheadFrames late); without it only the soft clip bounds the sum.
    bool limiter = false;
  };

  // Length of the fades that hide clicks when a sounding voice is cut or resumed
  // mid-clip (4 ms). A start from the clip's beginning is never faded.
  static constexpr int kRampFrames = 192;
  // One-shots and fade tails share a fixed pool so Render never allocates.
  static constexpr int kMaxVoices = 128;
  // Below this level the output is the plain sum; above it a smooth curve keeps it under 1.
  // The limiter's ceiling sits below it, so with the limiter the curve is never reached.
  static constexpr float kClipKnee = 0.85f;

  Mixer() : Mixer(Options{}) {}
  explicit Mixer(Options options);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // ---------------------------------------------------------------- channels (main thread)
  ChannelId CreateChannel();
  // Everything the channel was playing fades out; the handle becomes invalid.
  void DestroyChannel(ChannelId id);
  bool IsChannel(ChannelId id) const;

  // A different clip stops the main voice and rewinds it; the same clip changes nothing.
  void SetClip(ChannelId id, std::shared_ptr<const AudioClip> clip);
  std::shared_ptr<const AudioClip> GetClip(ChannelId id) const;
  // Starts the main voice from the position set while stopped (else 0); restarts from 0
  // when it is already playing or paused.
  void Play(ChannelId id);
  // An extra voice that overlaps everything else; gain = volumeScale x the channel's volume,
  // read live, so later SetVolume calls apply to it. A null clip is silent.
  void PlayOneShot(ChannelId id, std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  // Stops the main voice (rewinding it) and every one-shot of this channel.
  void Stop(ChannelId id);
  void Pause(ChannelId id);
  void UnPause(ChannelId id);
  // Position of the main voice, seconds.
  double GetTime(ChannelId id) const;
  // Clamped to [0, clip length]; takes effect at once while playing or paused,
  // and becomes the start position of the next Play while stopped.
  void SetTime(ChannelId id, double seconds);
  void SetLoop(ChannelId id, bool loop);
  void SetVolume(ChannelId id, float volume);  // 0..1
  float GetVolume(ChannelId id) const;
  // The main voice is playing and not paused.
  bool IsPlaying(ChannelId id) const;
  // A new channel mixes in Bus::kEffects. Changing its bus moves its one-shots along.
  void SetBus(ChannelId id, Bus bus);
  Bus GetBus(ChannelId id) const;

  // Every voice of the bus is scaled by its gain, read live (1 unless set).
  void SetBusGain(Bus bus, float gain);  // 0..1
  float GetBusGain(Bus bus) const;

  void SetMasterVolume(float volume);  // 0..1
  float GetMasterVolume() const;

  // One-shots and fade tails still sounding, all channels.
  int ActiveVoices() const;
  // Releases the clips of voices that ended. Render never frees memory itself, so the
  // frame loop calls this now and then; PlayOneShot does it for the slot it reuses.
  void Collect();

  // ---------------------------------------------------------------- audio thread
  // Writes `frames` interleaved stereo frames (2 * frames floats). Never allocates.
  void Render(float* out, int frames);
  // Any thread; null removes the tap. Once it returns, no Render calls the old one.
  void SetTap(MixTap* tap);
  // Total frames rendered so far (any thread).
  int64_t RenderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }

 private:
  enum class MainState : int32_t { kStopped, kPlaying, kPaused };
  enum class VoiceKind : int32_t { kFree, kOneShot, kTail };

  struct Channel {
    uint32_t generation = 0;
    bool alive = false;
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    MainState state = MainState::kStopped;
    int64_t pos = 0;
    int fadeIn = 0;
    Bus bus = Bus::kEffects;
  };

  struct Voice {
    VoiceKind kind = VoiceKind::kFree;
    // Kept after the voice ends, until the main thread releases it (see Collect).
    std::shared_ptr<const AudioClip> clip;
    int64_t pos = 0;
    uint32_t slot = 0;  // owning channel
    uint32_t generation = 0;
    float gain = 1.0f;        // one-shot: volume scale; tail: the channel gain it fades from
    Bus bus = Bus::kEffects;  // a tail's; a one-shot follows its channel's
    bool loop = false;
    int fadeIn = 0;
    int fadeOut = 0;
  };

  using ClipBin = std::vector<std::shared_ptr<const AudioClip>>;

  // What a command let go while it held the lock.
  struct Cuts {
    ClipBin bin;          // clips to free once the lock is released
    bool stole = false;   // a sounding voice was cut to make room
    std::string warning;  // the command's own warning, if any
  };

  Channel* Find(ChannelId id);
  const Channel* Find(ChannelId id) const;
  // Returns false (and logs) when the channel does not exist.
  template <class Edit>
  bool OnChannel(ChannelId id, const char* op, Edit&& edit);
  // Returns the index of a free voice, cutting the least missed one when all sound.
  int TakeVoice(Cuts& cuts);
  void TailMain(Channel& ch, uint32_t slot, Cuts& cuts);
  void TailOneShots(uint32_t slot, uint32_t generation, float channelVolume, Bus bus);

  mutable std::mutex mutex_;
  std::vector<Channel> channels_;
  std::vector<Voice> voices_;
  float master_ = 1.0f;
  std::array<float, kBusCount> busGain_{1.0f, 1.0f, 1.0f};
  // Touched by Render only, outside the lock.
  bool limit_ = false;
  Limiter limiter_;
  std::atomic<int64_t> renderedFrames_{0};
  // Render only tries it: a tap being swapped misses a buffer rather than block the device.
  std::mutex tapMutex_;
  MixTap* tap_ = nullptr;
};

// The last bound on every output sample (after the limiter, when there is one):
// identity up to kClipKnee, then a tanh shoulder that approaches but never reaches 1.
float SoftClip(float x);

}  // namespace vt::audio
