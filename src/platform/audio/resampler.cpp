// Sample-rate conversion through libswresample.
#include "platform/audio/resampler.h"

#include <algorithm>
#include <string>

#include "platform/audio/audio_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vt::audio {
namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Output frames one converter call may produce: the input is split so that no call asks
// for more room than this, whatever the ratio.
constexpr int64_t kMaxOutPerCall = 1 << 16;

}  // namespace

void StereoResampler::SwrDeleter::operator()(SwrContext* ctx) const { swr_free(&ctx); }

StereoResampler::StereoResampler(int inRate, int outRate, std::string what)
    : what_(std::move(what)), inRate_(inRate), outRate_(outRate) {
  const auto rates = std::to_string(inRate) + " -> " + std::to_string(outRate) + " Hz";
  if (inRate < kMinRate || inRate > kMaxRate || outRate < kMinRate || outRate > kMaxRate) {
    Fail("cannot resample " + rates + ": rates must lie in " + std::to_string(kMinRate) + ".." +
         std::to_string(kMaxRate) + " Hz");
    return;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  int err =
      swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, outRate, &stereo, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
  std::unique_ptr<SwrContext, SwrDeleter> swr(raw);
  if (err >= 0) {
    // A longer filter than the default: clips are converted once at load, so quality is cheap.
    av_opt_set_int(swr.get(), "filter_size", 64, 0);
    av_opt_set_int(swr.get(), "phase_shift", 12, 0);
    err = swr_init(swr.get());
  }
  if (err < 0) {
    Fail("cannot set up resampling " + rates + ": " + AvError(err));
    return;
  }
  swr_ = std::move(swr);
}

StereoResampler::~StereoResampler() = default;

void StereoResampler::Fail(const std::string& why) {
  AudioLog(kLogError, "audio: " + (what_.empty() ? "" : "'" + what_ + "': ") + why);
  swr_.reset();
}

// One converter call; the buffer is grown first to the converter's own upper bound.
// swresample primes its filter with the mirrored start of the input, so the output is
// aligned with the source; only the tail has to be flushed out at the end.
template <class Out>
bool StereoResampler::Convert(const float* src, int count, Out& out) {
  const int room = swr_get_out_samples(swr_.get(), count);
  int got = room;
  if (room >= 0) {
    const size_t base = out.size();
    out.resize(base + 2 * static_cast<size_t>(room));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + base);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
    got = swr_convert(swr_.get(), &dst, room, src ? &in : nullptr, count);
    out.resize(base + 2 * static_cast<size_t>(std::max(got, 0)));
  }
  if (got < 0) {
    Fail("resampling failed: " + AvError(got));
    return false;
  }
  written_ += got;
  return true;
}

template <class Out>
bool StereoResampler::Push(const float* interleaved, int64_t frames, Out& out) {
  if (!swr_) return false;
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
  if (!swr_) return false;
  for (int64_t before = -1; written_ != before;) {
    before = written_;
    if (!Convert(nullptr, 0, out)) return false;
  }
  // The flush may add a frame or two of filter ringing past the true length.
  const int64_t expected = av_rescale_rnd(pushed_, outRate_, inRate_, AV_ROUND_NEAR_INF);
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
  out.reserve(2 * static_cast<size_t>(av_rescale_rnd(frames, outRate, inRate, AV_ROUND_UP) + 64));
  if (!resampler.Push(interleaved, frames, out) || !resampler.Finish(out)) return {};
  return out;
}

}  // namespace vt::audio
