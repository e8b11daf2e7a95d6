// Sample-rate conversion of interleaved float stereo (band-limited, through libswresample
// in the codec module, opened by the first converter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/rate_converter.h"
#include "platform/audio/sample_buffer.h"

namespace vt::audio {

// Converts a stream of interleaved stereo frames from one rate to another, a block at a
// time, so a long sound never has to be held whole at its own rate. The output is aligned
// with the input (no filter delay) and, once finished, holds about inFrames * outRate /
// inRate frames.
class StereoResampler {
 public:
  // Both rates must lie in [kMinRate, kMaxRate]; otherwise (or when the converter cannot
  // be set up, or there is no codec module) Ok() is false, one line is logged and every
  // call fails. `what` names the
  // sound in the log lines.
  static constexpr int kMinRate = 1000;
  static constexpr int kMaxRate = 768000;
  StereoResampler(int inRate, int outRate, std::string what = {});
  ~StereoResampler();
  StereoResampler(const StereoResampler&) = delete;
  StereoResampler& operator=(const StereoResampler&) = delete;

  bool Ok() const { return converter_ != nullptr; }
  // Appends the converted frames of `frames` more input frames to `out` (a
  // std::vector<float> or a SampleVector). False (and logged) on failure.
  template <class Out>
  bool Push(const float* interleaved, int64_t frames, Out& out);
  // Flushes the filter's tail into `out` and trims what this converter appended to the
  // exact converted length of everything pushed. False (and logged) on failure.
  template <class Out>
  bool Finish(Out& out);

 private:
  template <class Out>
  bool Convert(const float* src, int count, Out& out);
  void Fail(const std::string& why);

  std::unique_ptr<RateConverter> converter_;
  std::string what_;
  int inRate_ = 0, outRate_ = 0;
  int64_t pushed_ = 0;   // input frames so far
  int64_t written_ = 0;  // output frames this converter appended
};

// Converts `frames` interleaved stereo frames from inRate to outRate in one go. The result
// holds about frames * outRate / inRate frames, with the filter's delay removed.
// Returns an empty vector (and logs) when the converter cannot be set up.
std::vector<float> ResampleStereo(const float* interleaved, int64_t frames, int inRate, int outRate);

}  // namespace vt::audio
