// Ogg Vorbis through stb_vorbis, a block at a time into the clip's samples.
#include "platform/backend/web/stb_sound_decoder.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/audio/audio_log.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wtype-limits"
#endif
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
// stb_vorbis leaves these short names defined.
#undef L
#undef C
#undef R
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vt::audio {

std::shared_ptr<const AudioClip> DecodeVorbisClip(const std::string& name, const void* data, size_t size,
                                                  const ClipLimits& limits) {
  if (!data || size == 0 || size > size_t(INT_MAX)) {
    AudioLog(kLogError, "audio: cannot load '" + name + "': " + (size ? "too large" : "the file is empty"));
    return nullptr;
  }
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(static_cast<const unsigned char*>(data), int(size), &error, nullptr);
  if (!v) {
    AudioLog(kLogError, "audio: cannot load '" + name + "': not an Ogg Vorbis file (stb_vorbis error " +
                            std::to_string(error) + ")");
    return nullptr;
  }
  struct Closer {
    stb_vorbis* v;
    ~Closer() { stb_vorbis_close(v); }
  } closer{v};
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const unsigned length = stb_vorbis_stream_length_in_samples(v);
  const int64_t frames = length > 0 ? int64_t(length) : kUnknownFrames;
  if (const std::string why = CheckSoundShape(int(info.sample_rate), info.channels, frames, limits); !why.empty()) {
    AudioLog(kLogError, "audio: refusing '" + name + "': " + why);
    return nullptr;
  }
  if (int(info.sample_rate) != kMixRate) {
    AudioLog(kLogError, "audio: cannot load '" + name + "': it is at " + std::to_string(info.sample_rate) +
                            " Hz and this build cannot convert it to " + std::to_string(kMixRate) + " Hz");
    return nullptr;
  }
  const int kept = info.channels == 1 ? 1 : 2;
  const double maxFrames = limits.maxSeconds * info.sample_rate;
  SampleVector out;
  if (frames != kUnknownFrames) out.reserve(size_t(frames) * size_t(kept));
  constexpr int kBlock = 4096;
  std::vector<float> block(size_t(kBlock) * size_t(kept));
  int64_t total = 0;
  for (;;) {
    const int got = stb_vorbis_get_samples_float_interleaved(v, kept, block.data(), int(block.size()));
    if (got <= 0) break;
    total += got;
    if (double(total) > maxFrames) {
      AudioLog(kLogError, "audio: refusing '" + name + "': longer than its limit");
      return nullptr;
    }
    out.insert(out.end(), block.data(), block.data() + size_t(got) * size_t(kept));
  }
  if (out.empty()) {
    AudioLog(kLogWarning, "audio: '" + name + "' holds no sound");
    return nullptr;
  }
  return std::make_shared<const AudioClip>(name, std::move(out), kept);
}

}  // namespace vt::audio
