// The master bus's peak limiter: a short look-ahead, so its gain is already down
// when a peak arrives, and a smooth release back to unity afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/audio_clip.h"

namespace vt::audio {

class Limiter {
 public:
  // 3 ms: short enough that a tap still sounds at once, long enough for the gain to
  // glide down over a sudden peak instead of stepping.
  static constexpr int kLookAheadFrames = kMixRate * 3 / 1000;
  // Below the mixer's soft-clip knee, so the curve above it is never reached.
  static constexpr float kDefaultCeiling = 0.8f;
  static constexpr float kDefaultReleaseSeconds = 0.12f;

  explicit Limiter(float ceiling = kDefaultCeiling, float releaseSeconds = kDefaultReleaseSeconds);

  // In place on interleaved stereo: the output is the input kLookAheadFrames later,
  // never above the ceiling. A sample that is not a number leaves as silence. Never allocates.
  void Process(float* interleaved, int frames);
  // Back to silence and unity gain.
  void Reset();

  float ceiling() const { return ceiling_; }
  // The gain on the last frame that left.
  float gain() const { return gain_; }

 private:
  static constexpr int kWindow = kLookAheadFrames + 1;  // the delayed frame and everything after it

  // Ring of the frames in flight, with the gain each needs to stay under the ceiling.
  struct Pending {
    float left = 0, right = 0;
    float need = 1;
  };
  // Running minimum of `need` over the window: a deque of candidates (frame, value).
  struct Candidate {
    int64_t frame = 0;
    float value = 1;
  };

  float ceiling_;
  float release_;  // per-frame approach to 1 after the hold
  std::array<Pending, kWindow> pending_{};
  std::array<Candidate, kWindow> minQueue_{};
  int minHead_ = 0, minSize_ = 0;
  // Release-smoothed hold, and their running average over the window (the glide).
  std::array<float, kWindow> smoothed_{};
  double smoothedSum_ = kWindow;
  float envelope_ = 1;
  int64_t frame_ = 0;
  float gain_ = 1;
};

}  // namespace vt::audio
