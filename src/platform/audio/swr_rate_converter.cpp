// The codec module's rate converter: libswresample with a long filter (sounds
// are converted once, at load, so quality is cheap).
#include "platform/audio/rate_converter.h"

#include <memory>

#include "platform/core/codec_module.h"
#include "platform/video/av_error.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vt::audio {
namespace {

struct SwrDeleter {
  void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};

class SwrRateConverter final : public RateConverter {
 public:
  explicit SwrRateConverter(SwrContext* swr) : swr_(swr) {}
  int OutRoom(int inFrames) override { return swr_get_out_samples(swr_.get(), inFrames); }
  // swresample primes its filter with the mirrored start of the input, so the output is
  // aligned with the source; only the tail has to be flushed out at the end.
  int Convert(float* out, int room, const float* in, int inFrames) override {
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    return swr_convert(swr_.get(), &dst, room, in ? &src : nullptr, inFrames);
  }
  std::string Describe(int code) override { return AvError(code); }

 private:
  std::unique_ptr<SwrContext, SwrDeleter> swr_;
};

}  // namespace
}  // namespace vt::audio

vt::audio::RateConverter* vt_new_rate_converter(int inRate, int outRate, std::string* why) {
  using namespace vt::audio;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  int err =
      swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, outRate, &stereo, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
  std::unique_ptr<SwrContext, SwrDeleter> swr(raw);
  if (err >= 0) {
    av_opt_set_int(swr.get(), "filter_size", 64, 0);
    av_opt_set_int(swr.get(), "phase_shift", 12, 0);
    err = swr_init(swr.get());
  }
  if (err < 0) {
    *why = vt::AvError(err);
    return nullptr;
  }
  return new SwrRateConverter(swr.release());
}
