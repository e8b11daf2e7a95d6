// Sample-rate conversion through the codec module's converter.
#include "platform/audio/resampler.h"

#include <algorithm>
#include <string>

#include "platform/audio/audio_log.h"
#include "platform/core/codec_module.h"

namespace vt::audio {
namespace {

// a * b / c rounded to the nearest, halves away from zero (a, b >= 0, c > 0).
int64_t RescaleNearest(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>((static_cast<__int128>(a) * b + c / 2) / c);
}
// a * b / c rounded up (a, b >= 0, c > 0).
int64_t RescaleUp(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>((static_cast<__int128>(a) * b + c - 1) / c);
}

// Output frames one converter call may produce: the input is split so that no call asks
// for more room than this, whatever the ratio.
constexpr int64_t kMaxOutPerCall = 1 << 16;

}  // namespace

StereoResampler::StereoResampler(int inRate, int outRate, std::string what)
    : what_(std::move(what)), inRate_(inRate), outRate_(outRate) {
  const auto rates = std::to_string(inRate) + " -> " + std::to_string(outRate) + " Hz";
  if (inRate < kMinRate || inRate > kMaxRate || outRate < kMinRate || outRate > kMaxRate) {
    Fail("cannot resample " + rates + ": rates must lie in " + std::to_string(kMinRate) + ".." +
         std::to_string(kMaxRate) + " Hz");
    return;
  }
  std::string why;
  std::unique_ptr<RateConverter> converter = NewRateConverter(inRate, outRate, why);
  if (!converter) {
    Fail("cannot set up resampling " + rates + ": " + why);
    return;
  }
  converter_ = std::move(converter);
}

StereoResampler::~StereoResampler() = default;

void StereoResampler::Fail(const std::string& why) {
  AudioLog(kLogError, "audio: " + (what_.empty() ? "" : "'" + what_ + "': ") + why);
  converter_.reset();
}

// One converter call; the buffer is grown first to the converter's own upper bound.
// The output is aligned with the source; only the tail has to be flushed out at the end.
template <class Out>
bool StereoResampler::Convert(const float* src, int count, Out& out) {
  const int room = converter_->OutRoom(count);
  int got = room;
  if (room >= 0) {
    const size_t base = out.size();
    out.resize(base + 2 * static_cast<size_t>(room));
    got = converter_->Convert(out.data() + base, room, src, count);
    out.resize(base + 2 * static_cast<size_t>(std::max(got, 0)));
  }
  if (got < 0) {
    Fail("resampling failed: " + converter_->Describe(got));
    return false;
  }
  written_ += got;
  return true;
}

template <class Out>
bool StereoResampler::Push(const float* interleaved, int64_t frames, Out& out) {
  if (!converter_) return false;
  const int64_t step = std::max<int64_t>(1, kMaxOutPerCall * inRate_ / outRate_);
  for (int64_t done = 0; done < frames; done += step) {
    const int count = static_cast<int>(std::min(step, frames - done));
    if (!Convert(interleaved + 2 * done, count, out)) return false;
  }
  pushed_ += std::max<int64_t>(frames, 0);
  return true;
}

template <class Out>
bool StereoResampler::Finish(Out& out) {
  if (!converter_) return false;
  for (int64_t before = -1; written_ != before;) {
    before = written_;
    if (!Convert(nullptr, 0, out)) return false;
  }
  // The flush may add a frame or two of filter ringing past the true length.
  const int64_t expected = RescaleNearest(pushed_, outRate_, inRate_);
  if (written_ > expected) {
    out.resize(out.size() - 2 * static_cast<size_t>(written_ - expected));
    written_ = expected;
  }
  return true;
}

template bool StereoResampler::Push(const float*, int64_t, std::vector<float>&);
template bool StereoResampler::Finish(std::vector<float>&);
template bool StereoResampler::Push(const float*, int64_t, SampleVector&);
template bool StereoResampler::Finish(SampleVector&);

std::vector<float> ResampleStereo(const float* interleaved, int64_t frames, int inRate, int outRate) {
  if (frames <= 0 || inRate <= 0 || outRate <= 0) return {};
  if (inRate == outRate) return std::vector<float>(interleaved, interleaved + 2 * frames);
  StereoResampler resampler(inRate, outRate);
  if (!resampler.Ok()) return {};
  std::vector<float> out;
  out.reserve(2 * static_cast<size_t>(RescaleUp(frames, outRate, inRate) + 64));
  if (!resampler.Push(interleaved, frames, out) || !resampler.Finish(out)) return {};
  return out;
}

}  // namespace vt::audio
