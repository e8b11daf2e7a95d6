// Sample-rate conversion through libswresample.
#include "platform/audio/resampler.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/audio/audio_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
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

struct SwrDeleter {
  void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};

}  // namespace

std::vector<float> ResampleStereo(const float* interleaved, int64_t frames, int inRate, int outRate) {
  if (frames <= 0 || inRate <= 0 || outRate <= 0) return {};
  if (inRate == outRate) return std::vector<float>(interleaved, interleaved + 2 * frames);

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  int err = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, outRate, &stereo, AV_SAMPLE_FMT_FLT,
                                inRate, 0, nullptr);
  std::unique_ptr<SwrContext, SwrDeleter> swr(raw);
  if (err >= 0) {
    // A longer filter than the default: clips are converted once at load, so quality is cheap.
    av_opt_set_int(swr.get(), "filter_size", 64, 0);
    av_opt_set_int(swr.get(), "phase_shift", 12, 0);
    err = swr_init(swr.get());
  }
  if (err < 0) {
    AudioLog(kLogError, "audio: cannot set up resampling " + std::to_string(inRate) + " -> " +
                            std::to_string(outRate) + " Hz: " + AvError(err));
    return {};
  }

  // swresample primes its filter with the mirrored start of the input, so the output
  // is aligned with the source; only the tail has to be flushed out at the end.
  const int64_t expected = av_rescale_rnd(frames, outRate, inRate, AV_ROUND_NEAR_INF);
  std::vector<float> out;
  out.reserve(static_cast<size_t>(2 * (expected + 64)));
  int64_t written = 0;
  // One call per chunk; the buffer is grown first to the converter's own upper bound.
  auto convert = [&](const float* src, int count) -> int {
    const int room = swr_get_out_samples(swr.get(), count);
    if (room < 0) return room;
    out.resize(static_cast<size_t>(2 * (written + room)));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + 2 * written);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
    const int got = swr_convert(swr.get(), &dst, room, src ? &in : nullptr, count);
    if (got > 0) written += got;
    return got;
  };

  constexpr int64_t kChunk = 1 << 16;
  for (int64_t done = 0; done < frames; done += kChunk) {
    const int got = convert(interleaved + 2 * done, static_cast<int>(std::min(kChunk, frames - done)));
    if (got < 0) {
      AudioLog(kLogError, "audio: resampling failed: " + AvError(got));
      return {};
    }
  }
  for (int got = 1; got > 0;) {
    got = convert(nullptr, 0);
    if (got < 0) {
      AudioLog(kLogError, "audio: resampling failed: " + AvError(got));
      return {};
    }
  }
  // The flush may add a frame or two of filter ringing past the true length.
  written = std::min(written, expected);
  out.resize(static_cast<size_t>(2 * written));
  return out;
}

}  // namespace vt::audio
