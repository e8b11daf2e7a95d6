// The software mixer. One mutex guards all state; Render holds it only while summing
// voices (no allocation, no freeing), commands hold it for a few field writes.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_log.h"

namespace vt::audio {
namespace {

// Adds the clip from `pos` on into `out`, advancing `pos`. `fadeIn` counts the frames
// left of a rising ramp; a non-null `fadeOut` counts the frames left before silence.
// Returns whether the voice still sounds after this block.
bool MixInto(float* out, int frames, const AudioClip& clip, int64_t& pos, bool loop, float gain, int& fadeIn,
             int* fadeOut) {
  constexpr float kRamp = static_cast<float>(Mixer::kRampFrames);
  const int64_t n = clip.Frames();
  const float* samples = clip.Samples();
  const int step = clip.Channels();  // a mono clip's one sample goes to both sides
  const int right = step - 1;
  int i = 0;
  // Each pass mixes one span in which nothing changes: no clip end, no ramp end. For a looping
  // clip of 1000 frames at pos 900 and a block of 800, the first span is 100 frames, pos wraps
  // from 1000 to 0, and the second is 700.
  while (i < frames) {
    if (pos >= n) {
      // An empty looping clip has to leave here: its spans would be 0 frames long and the loop
      // would not advance.
      if (!loop || n == 0) return false;
      pos = 0;
    }
    if (fadeOut && *fadeOut <= 0) return false;
    int span = static_cast<int>(std::min<int64_t>(frames - i, n - pos));
    float* o = out + 2 * i;
    const float* s = samples + step * pos;
    if (fadeIn > 0 || fadeOut) {
      // Cutting the span at the end of the ramp lets fadeIn reach 0 exactly there, so the next
      // pass can take one of the plain loops below.
      if (fadeIn > 0) span = std::min(span, fadeIn);
      if (fadeOut) span = std::min(span, *fadeOut);
      for (int k = 0; k < span; ++k) {
        float g = gain;
        // The first frame of a full ramp (fadeIn 192) gets 1/192 and the last (fadeIn 1) gets
        // 192/192. Fading out runs the other way, from 192/192 down to 1/192. A voice may have
        // both ramps, and then the factors multiply.
        if (fadeIn > 0) g *= (kRamp - static_cast<float>(fadeIn--) + 1.0f) / kRamp;
        if (fadeOut) g *= static_cast<float>((*fadeOut)--) / kRamp;
        o[2 * k] += s[step * k] * g;
        o[2 * k + 1] += s[step * k + right] * g;
      }
    } else if (step == 1) {
      for (int k = 0; k < span; ++k) {
        o[2 * k] += s[k] * gain;
        o[2 * k + 1] += s[k] * gain;
      }
    } else {
      for (int k = 0; k < 2 * span; ++k) o[k] += s[k] * gain;
    }
    i += span;
    pos += span;
  }
  // A fade or clip that ends exactly on the block's last frame is reported now, not one block
  // later. A looping clip may instead return with pos equal to n; the next call wraps it.
  if (fadeOut && *fadeOut <= 0) return false;
  return loop ? n > 0 : pos < n;
}

// std::clamp cannot order NaN, so the setters turn it away before calling this. Infinities end at
// 0 or 1.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

float SoftClip(float x) {
  // NaN compares false with the knee and would otherwise run through tanh to the output.
  if (std::isnan(x)) return 0.0f;
  const float a = std::fabs(x);
  if (a <= Mixer::kClipKnee) return x;
  // Same slope as the identity at the knee, so there is no kink to hear.
  constexpr float kRoom = 1.0f - Mixer::kClipKnee;
  // An input of 1.0 is 0.15 over the knee, and kRoom is 0.15, so it gives 0.85 + 0.15 * tanh(1),
  // about 0.964. copysign restores the sign that fabs removed.
  return std::copysign(Mixer::kClipKnee + kRoom * std::tanh((a - Mixer::kClipKnee) / kRoom), x);
}

// The voice pool gets its full size here and is not resized later, so indices and references into
// it stay good.
Mixer::Mixer(Options options) : voices_(kMaxVoices), limit_(options.limiter) { channels_.reserve(64); }

Mixer::~Mixer() = default;

// ---------------------------------------------------------------- Channel bookkeeping

Mixer::Channel* Mixer::Find(ChannelId id) {
  // Callers must hold mutex_, and may use the pointer only while they do: CreateChannel can grow
  // channels_ and move its elements.
  if (!id || id.slot >= channels_.size()) return nullptr;
  Channel& ch = channels_[id.slot];
  return ch.alive && ch.generation == id.generation ? &ch : nullptr;
}

const Mixer::Channel* Mixer::Find(ChannelId id) const { return const_cast<Mixer*>(this)->Find(id); }

namespace {

void LogNoChannel(const char* op) {
  AudioLog(kLogWarning, std::string("audio: ") + op + " on a channel that does not exist");
}

void LogVoicesFull() {
  AudioLog(kLogWarning,
           "audio: more than " + std::to_string(Mixer::kMaxVoices) + " voices at once; the one furthest along was cut");
}

}  // namespace

ChannelId Mixer::CreateChannel() {
  std::lock_guard lock(mutex_);
  uint32_t slot = 0;
  while (slot < channels_.size() && channels_[slot].alive) ++slot;
  if (slot == channels_.size()) channels_.emplace_back();
  Channel& ch = channels_[slot];
  // Generation 0 means no channel, so a counter that wraps skips to 1. The value is worked out
  // before the reset below, which clears the old one.
  const uint32_t generation = ch.generation + 1 == 0 ? 1 : ch.generation + 1;
  ch = Channel{};
  ch.generation = generation;
  ch.alive = true;
  return {slot, generation};
}

// Every channel command: `edit` runs under the lock on the live channel; the
// clips it cuts are freed, and its warnings logged, only after the lock is released.
template <class Edit>
bool Mixer::OnChannel(ChannelId id, const char* op, Edit&& edit) {
  Cuts cuts;  // declared before the lock: clips are freed after it is released
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    if (Channel* ch = Find(id)) {
      found = true;
      edit(*ch, cuts);
    }
  }
  if (!found) LogNoChannel(op);
  if (!cuts.warning.empty()) AudioLog(kLogWarning, cuts.warning);
  if (cuts.stole) LogVoicesFull();
  return found;
}

void Mixer::DestroyChannel(ChannelId id) {
  OnChannel(id, "DestroyChannel", [&](Channel& ch, Cuts& cuts) {
    // The fading copies take their own clip reference, volume and bus, so they sound on after the
    // channel is gone. This has to come before the clip is moved out.
    TailMain(ch, id.slot, cuts);
    TailOneShots(id.slot, id.generation, ch.volume, ch.bus);
    cuts.bin.push_back(std::move(ch.clip));
    ch.alive = false;
  });
}

bool Mixer::IsChannel(ChannelId id) const {
  std::lock_guard lock(mutex_);
  return Find(id) != nullptr;
}

// Needs the lock held. The voice comes back reset and still marked free, so the caller must set
// its kind before taking another, or the same index is handed out again.
int Mixer::TakeVoice(Cuts& cuts) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    if (voices_[i].kind == VoiceKind::kFree) {
      best = i;
      break;
    }
  }
  if (best < 0) {
    // Full: a fading tail goes first, else the one-shot furthest into its clip.
    for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
      const Voice& v = voices_[i];
      // Tails win over one-shots whatever their positions; within a kind the larger pos wins,
      // counted in frames. With tails at 100 and 5000 and a one-shot at 90000, the tail at 5000 is
      // cut.
      if (best < 0 || (v.kind == VoiceKind::kTail && voices_[best].kind != VoiceKind::kTail) ||
          (v.kind == voices_[best].kind && v.pos > voices_[best].pos)) {
        best = i;
      }
    }
    cuts.stole = true;
  }
  // A voice that ended can still hold its clip, so even a free slot's clip goes to the bin, to be
  // released outside the lock.
  cuts.bin.push_back(std::move(voices_[best].clip));
  voices_[best] = Voice{};
  return best;
}

// Copies the main voice into the pool to fade out there and leaves the channel as it was. Callers
// must run it before they change the state, clip or position, since it copies those and does
// nothing unless the channel is playing.
void Mixer::TailMain(Channel& ch, uint32_t slot, Cuts& cuts) {
  if (ch.state != MainState::kPlaying || !ch.clip) return;
  Voice& v = voices_[TakeVoice(cuts)];
  v.kind = VoiceKind::kTail;
  v.clip = ch.clip;
  v.pos = ch.pos;
  v.slot = slot;
  v.generation = ch.generation;
  // The volume is frozen here, so later SetVolume calls do not touch the tail. The bus gain is
  // still read live in Render.
  v.gain = ch.volume;
  v.bus = ch.bus;
  v.loop = ch.loop;
  // A voice cut during its fade-in keeps that ramp as well, so the tail starts at the level just
  // reached instead of jumping to full gain.
  v.fadeIn = ch.fadeIn;
  v.fadeOut = kRampFrames;
}

// Converts the voices in place, so it needs no free slot and cuts nobody.
void Mixer::TailOneShots(uint32_t slot, uint32_t generation, float channelVolume, Bus bus) {
  for (Voice& v : voices_) {
    if (v.kind == VoiceKind::kOneShot && v.slot == slot && v.generation == generation) {
      v.kind = VoiceKind::kTail;
      // A one-shot's gain holds just its volume scale, but Render does not apply the channel
      // volume to tails, so it is folded in here: scale 0.5 on a channel at 0.8 becomes 0.4.
      v.gain *= channelVolume;
      v.bus = bus;
      v.fadeOut = kRampFrames;
    }
  }
}

// ---------------------------------------------------------------- Channel commands

void Mixer::SetClip(ChannelId id, std::shared_ptr<const AudioClip> clip) {
  OnChannel(id, "SetClip", [&](Channel& ch, Cuts& cuts) {
    if (ch.clip == clip) return;
    TailMain(ch, id.slot, cuts);
    cuts.bin.push_back(std::move(ch.clip));
    ch.clip = std::move(clip);
    ch.state = MainState::kStopped;
    // The position belongs to the old clip. A start position for the new one therefore has to be
    // set after SetClip, not before.
    ch.pos = 0;
    ch.fadeIn = 0;
  });
}

std::shared_ptr<const AudioClip> Mixer::GetClip(ChannelId id) const {
  std::lock_guard lock(mutex_);
  const Channel* ch = Find(id);
  return ch ? ch->clip : nullptr;
}

void Mixer::Play(ChannelId id) {
  OnChannel(id, "Play", [&](Channel& ch, Cuts& cuts) {
    if (!ch.clip) {
      ch.state = MainState::kStopped;
      ch.pos = 0;
      return;
    }
    // A start position equal to the clip's length is allowed: the next Render then ends the voice
    // at once, or wraps it to 0 if it loops.
    const int64_t start = ch.state == MainState::kStopped ? std::min(ch.pos, ch.clip->Frames()) : 0;
    TailMain(ch, id.slot, cuts);
    ch.state = MainState::kPlaying;
    ch.pos = start;
    ch.fadeIn = start > 0 ? kRampFrames : 0;
  });
}

void Mixer::PlayOneShot(ChannelId id, std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!std::isfinite(volumeScale) || volumeScale < 0) {
    AudioLog(kLogWarning, "audio: PlayOneShot volume scale " + std::to_string(volumeScale) + " is not valid; using 0");
    volumeScale = 0;
  }
  OnChannel(id, "PlayOneShot", [&](Channel&, Cuts& cuts) {
    // Leaves before TakeVoice, so a clip with nothing to play cannot push out a sounding voice.
    if (!clip || clip->Frames() <= 0) return;
    Voice& v = voices_[TakeVoice(cuts)];
    v.kind = VoiceKind::kOneShot;
    v.clip = std::move(clip);
    v.slot = id.slot;
    v.generation = id.generation;
    // Scales above 1 are kept. Position, loop and fades need no setting, because TakeVoice has
    // reset them.
    v.gain = volumeScale;
  });
}

void Mixer::Stop(ChannelId id) {
  OnChannel(id, "Stop", [&](Channel& ch, Cuts& cuts) {
    TailMain(ch, id.slot, cuts);
    TailOneShots(id.slot, id.generation, ch.volume, ch.bus);
    ch.state = MainState::kStopped;
    ch.pos = 0;
    ch.fadeIn = 0;
  });
}

void Mixer::Pause(ChannelId id) {
  OnChannel(id, "Pause", [&](Channel& ch, Cuts& cuts) {
    // One-shots are not touched and play on while the main voice is paused.
    if (ch.state != MainState::kPlaying) return;
    // The tail fades out from a copy, so the paused position stays exact.
    TailMain(ch, id.slot, cuts);
    ch.state = MainState::kPaused;
    ch.fadeIn = 0;
  });
}

void Mixer::UnPause(ChannelId id) {
  OnChannel(id, "UnPause", [](Channel& ch, Cuts&) {
    if (ch.state != MainState::kPaused) return;
    ch.state = MainState::kPlaying;
    ch.fadeIn = ch.pos > 0 ? kRampFrames : 0;
  });
}

double Mixer::GetTime(ChannelId id) const {
  std::lock_guard lock(mutex_);
  const Channel* ch = Find(id);
  // While the channel plays, pos moves on in Render, so the time advances a block at a time.
  return ch ? static_cast<double>(ch->pos) / kMixRate : 0.0;
}

void Mixer::SetTime(ChannelId id, double seconds) {
  if (!std::isfinite(seconds)) {
    AudioLog(kLogWarning, "audio: SetTime needs a finite time");
    return;
  }
  OnChannel(id, "SetTime", [&](Channel& ch, Cuts& cuts) {
    const int64_t frames = ch.clip ? ch.clip->Frames() : 0;
    const double length = static_cast<double>(frames) / kMixRate;
    // At 48 kHz, 0.5 s becomes frame 24000. Without a clip the length is 0, so the position stays
    // at 0.
    const int64_t target = std::clamp<int64_t>(std::llround(seconds * kMixRate), 0, frames);
    // A seek while playing is a crossfade: the tail falls from the old position as the main voice
    // rises at the new one. Seeking to the current frame needs neither.
    if (ch.state == MainState::kPlaying && target != ch.pos) {
      TailMain(ch, id.slot, cuts);
      ch.fadeIn = kRampFrames;
    }
    ch.pos = target;
    // Half a frame of slack keeps a time that rounds to the clip's last position from being
    // reported.
    if (seconds < 0 || seconds > length + 0.5 / kMixRate) {
      cuts.warning = "audio: SetTime " + std::to_string(seconds) + " s is outside the clip (0.." +
                     std::to_string(length) + " s); clamped";
    }
  });
}

void Mixer::SetLoop(ChannelId id, bool loop) {
  OnChannel(id, "SetLoop", [loop](Channel& ch, Cuts&) { ch.loop = loop; });
}

void Mixer::SetVolume(ChannelId id, float volume) {
  if (std::isnan(volume)) {
    AudioLog(kLogWarning, "audio: SetVolume needs a number");
    return;
  }
  OnChannel(id, "SetVolume", [volume](Channel& ch, Cuts&) { ch.volume = Clamp01(volume); });
}

float Mixer::GetVolume(ChannelId id) const {
  std::lock_guard lock(mutex_);
  const Channel* ch = Find(id);
  return ch ? ch->volume : 0.0f;
}

bool Mixer::IsPlaying(ChannelId id) const {
  std::lock_guard lock(mutex_);
  const Channel* ch = Find(id);
  return ch && ch->state == MainState::kPlaying;
}

void Mixer::SetBus(ChannelId id, Bus bus) {
  // The unsigned cast turns negative values into huge ones, so one comparison covers both ends.
  // Render indexes busGain_ with the stored bus and relies on this check.
  if (static_cast<uint32_t>(bus) >= kBusCount) {
    AudioLog(kLogWarning, "audio: SetBus " + std::to_string(static_cast<int>(bus)) + " is not a bus");
    return;
  }
  OnChannel(id, "SetBus", [bus](Channel& ch, Cuts&) { ch.bus = bus; });
}

Bus Mixer::GetBus(ChannelId id) const {
  std::lock_guard lock(mutex_);
  const Channel* ch = Find(id);
  return ch ? ch->bus : Bus::kEffects;
}

void Mixer::SetBusGain(Bus bus, float gain) {
  const auto i = static_cast<uint32_t>(bus);
  if (i >= kBusCount || std::isnan(gain)) {
    AudioLog(kLogWarning, "audio: SetBusGain needs a bus and a number");
    return;
  }
  std::lock_guard lock(mutex_);
  busGain_[i] = Clamp01(gain);
}

float Mixer::GetBusGain(Bus bus) const {
  const auto i = static_cast<uint32_t>(bus);
  if (i >= kBusCount) return 0.0f;
  std::lock_guard lock(mutex_);
  return busGain_[i];
}

void Mixer::SetMasterVolume(float volume) {
  if (std::isnan(volume)) {
    AudioLog(kLogWarning, "audio: SetMasterVolume needs a number");
    return;
  }
  std::lock_guard lock(mutex_);
  master_ = Clamp01(volume);
}

float Mixer::GetMasterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

int Mixer::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.kind != VoiceKind::kFree; }));
}

void Mixer::Collect() {
  // Declared before the lock, so it is destroyed after it: the clips are freed with the mutex
  // released. Reserving first also keeps push_back from allocating under the lock.
  ClipBin bin;
  bin.reserve(voices_.size());
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.kind == VoiceKind::kFree && v.clip) bin.push_back(std::move(v.clip));
  }
}

// ---------------------------------------------------------------- Rendering

void Mixer::Render(float* out, int frames) {
  if (!out || frames <= 0) return;
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  float master;
  {
    std::lock_guard lock(mutex_);
    for (Channel& ch : channels_) {
      if (!ch.alive || ch.state != MainState::kPlaying || !ch.clip) continue;
      // Gains are read once per block, so a volume change is heard from the next block on.
      const float gain = ch.volume * busGain_[static_cast<size_t>(ch.bus)];
      if (!MixInto(out, frames, *ch.clip, ch.pos, ch.loop, gain, ch.fadeIn, nullptr)) {
        // A clip that ran out needs no tail. Rewinding makes the next Play start from the
        // beginning.
        ch.state = MainState::kStopped;
        ch.pos = 0;
        ch.fadeIn = 0;
      }
    }
    for (Voice& v : voices_) {
      if (v.kind == VoiceKind::kFree) continue;
      float gain = v.gain;
      if (v.kind == VoiceKind::kOneShot) {
        // The index is in range because a voice's slot comes from a live channel and channels_
        // does not shrink.
        const Channel& ch = channels_[v.slot];
        if (!ch.alive || ch.generation != v.generation) {
          v.kind = VoiceKind::kFree;  // cannot happen: destroying a channel turns its voices into tails
          continue;
        }
        gain *= ch.volume * busGain_[static_cast<size_t>(ch.bus)];
      } else {
        gain *= busGain_[static_cast<size_t>(v.bus)];
      }
      if (!MixInto(out, frames, *v.clip, v.pos, v.loop, gain, v.fadeIn,
                   v.kind == VoiceKind::kTail ? &v.fadeOut : nullptr)) {
        v.kind = VoiceKind::kFree;  // the clip stays referenced until the main thread releases it
      }
    }
    // A copy lets the scaling, limiting and clipping below run without the lock, so commands do
    // not wait for them.
    master = master_;
  }
  const size_t n = 2 * static_cast<size_t>(frames);
  // The master volume comes before the limiter, so the limiter works on the level that will really
  // be heard; the soft clip comes last to bound whatever is left.
  for (size_t i = 0; i < n; ++i) out[i] *= master;
  if (limit_) limiter_.Process(out, frames);
  for (size_t i = 0; i < n; ++i) out[i] = SoftClip(out[i]);
  renderedFrames_.fetch_add(frames, std::memory_order_relaxed);
  // The mutex stays held during OnMix, so a tap must not call SetTap from there: it would lock a
  // mutex its own thread already holds.
  if (tapMutex_.try_lock()) {
    if (tap_) tap_->OnMix(out, frames);
    tapMutex_.unlock();
  }
}

void Mixer::SetTap(MixTap* tap) {
  // Waits for an OnMix in progress, which is why the old tap may be destroyed once this returns.
  // Having a mutex of its own, a slow tap does not hold up channel commands.
  std::lock_guard lock(tapMutex_);
  tap_ = tap;
}

}  // namespace vt::audio
