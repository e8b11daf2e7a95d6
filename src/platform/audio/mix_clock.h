// Turns steps of virtual time into whole sample frames without drift: the fraction of
// a frame left over by one step is carried into the next.
#pragma once

#include <cstdint>

#include "platform/audio/audio_clip.h"

namespace vt::audio {

class MixClock {
 public:
  explicit MixClock(int sampleRate = kMixRate) : rate_(sampleRate) {}

  // Frames to render for a step of dt seconds, so that the total stays at
  // floor(elapsed * rate): 800 a step at 1/60 s and 48 kHz. dt <= 0 or not finite gives 0.
  int FramesForStep(double dt);

  int64_t TotalFrames() const { return total_; }
  void Reset() {
    total_ = 0;
    carry_ = 0;
  }

 private:
  int rate_;
  int64_t total_ = 0;
  double carry_ = 0;  // fraction of a frame owed, in [0, 1)
};

}  // namespace vt::audio
