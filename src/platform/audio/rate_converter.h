// The seam between the resampler and libswresample, which lives in the codec
// module (vantor_codecs.so) with the clip decoder: a sound at another rate than
// the mix's opens the module when it is first loaded. Only plain types cross.
#pragma once

#include <string>

namespace vt::audio {

// One stream of interleaved float stereo from one rate to another.
class RateConverter {
 public:
  virtual ~RateConverter() = default;
  // Upper bound of the output frames of converting `inFrames` more (the tail with 0).
  virtual int OutRoom(int inFrames) = 0;
  // Converts `inFrames` frames of `in` (null flushes the tail) into at most `room`
  // frames of `out`: the frames written, or a negative code for Describe.
  virtual int Convert(float* out, int room, const float* in, int inFrames) = 0;
  virtual std::string Describe(int code) = 0;
};

}  // namespace vt::audio
