// Decoded sound clips and their loading through libsndfile.
#include "platform/audio/audio_clip.h"

#ifndef __EMSCRIPTEN__
#include <sndfile.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "platform/audio/audio_log.h"
#ifdef __EMSCRIPTEN__
#include "platform/backend/web/web_assets.h"
#else
#include "platform/audio/resampler.h"
#endif

namespace vt::audio {

AudioClip::AudioClip(std::string name, std::vector<float> interleavedStereo)
    : AudioClip(std::move(name), SampleVector(interleavedStereo.begin(), interleavedStereo.end()), 2) {}

AudioClip::AudioClip(std::string name, SampleVector samples, int channels)
    : name_(std::move(name)), channels_(channels == 1 ? 1 : 2) {
  if (samples.size() % channels_ != 0) {
    AudioLog(kLogWarning, "audio: clip '" + name_ + "' has an odd sample count; the last sample is dropped");
    samples.pop_back();
  }
  frames_ = static_cast<int64_t>(samples.size() / channels_);
  samples_ = std::make_shared<const SampleVector>(std::move(samples));
}

AudioClip::AudioClip(std::string name, std::shared_ptr<const SampleVector> samples, int channels)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels),
      frames_(static_cast<int64_t>(samples_->size() / channels)) {}

std::shared_ptr<const AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& mono) {
  return std::make_shared<const AudioClip>(std::move(name), SampleVector(mono.begin(), mono.end()), 1);
}

std::shared_ptr<const AudioClip> AudioClip::WithName(std::string name) const {
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), samples_, channels_));
}

namespace {

std::string Seconds(double s) {
  std::string text = std::to_string(s);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text + " s";
}

}  // namespace

#ifndef __EMSCRIPTEN__
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Makes room for `more` samples, doubling as a vector does but never past `limit`
// (the most the clip can hold), so the last growth of a long clip does not ask for
// twice what it needs.
void MakeRoom(SampleVector& out, size_t more, size_t limit) {
  const size_t need = out.size() + more;
  if (need <= out.capacity()) return;
  out.reserve(std::max(need, std::min(2 * out.capacity(), limit)));
}

// Reads the whole file at kMixRate: mono at that rate is kept as one channel, anything
// else becomes stereo (mono is doubled, more than two channels keep the first pair:
// front left and right in every layout libsndfile reads). The file is converted block
// by block, so it is never held whole at its own rate, and reading stops at the length
// cap whatever the header said. Null (and one line logged) on failure.
std::shared_ptr<const AudioClip> Decode(SNDFILE* file, const SF_INFO& info, const std::string& label,
                                        std::string clipName, const ClipLimits& limits) {
  if (const std::string why = CheckSoundShape(info.samplerate, info.channels, info.frames, limits); !why.empty()) {
    AudioLog(kLogError, "audio: refusing '" + label + "': " + why);
    return nullptr;
  }
  const int rate = info.samplerate, channels = info.channels;
  const bool known = info.frames >= 0 && info.frames != kUnknownFrames;
  const double maxFrames = limits.maxSeconds * rate;
  const int kept = channels == 1 && rate == kMixRate ? 1 : 2;  // channels stored a frame
  // Samples at kMixRate for `in` frames at the file's rate, with room for the converter's
  // last block and its tail.
  auto outSamples = [&](double in) { return kept * static_cast<size_t>(std::min(in * kMixRate / rate, 1e15) + 1024); };
  const size_t limit = outSamples(maxFrames);
  SampleVector out;
  if (known) out.reserve(outSamples(static_cast<double>(info.frames)));

  std::unique_ptr<StereoResampler> resampler;
  if (rate != kMixRate) {
    resampler = std::make_unique<StereoResampler>(rate, kMixRate, label);
    if (!resampler->Ok()) return nullptr;  // it has logged why, naming the file
  }
  constexpr sf_count_t kChunkFrames = 8192;
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames * channels));
  std::vector<float> stereo(static_cast<size_t>(2 * kChunkFrames));
  int64_t total = 0;
  while (true) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    total += got;
    if (static_cast<double>(total) > maxFrames) {
      AudioLog(kLogError, "audio: refusing '" + label + "': longer than " + Seconds(limits.maxSeconds));
      return nullptr;
    }
    if (kept == 1) {
      MakeRoom(out, static_cast<size_t>(got), limit);
      out.insert(out.end(), chunk.data(), chunk.data() + got);
      continue;
    }
    float* dst = stereo.data();
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = chunk.data() + i * channels;
      dst[2 * i] = frame[0];
      dst[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
    }
    if (resampler) {
      MakeRoom(out, outSamples(static_cast<double>(got)), limit);
      if (!resampler->Push(stereo.data(), got, out)) return nullptr;
    } else {
      MakeRoom(out, 2 * static_cast<size_t>(got), limit);
      out.insert(out.end(), dst, dst + 2 * got);
    }
  }
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    AudioLog(kLogError, "audio: cannot decode '" + label + "': " + sf_strerror(file));
    return nullptr;
  }
  if (resampler && !resampler->Finish(out)) return nullptr;
  if (out.empty()) {
    AudioLog(kLogWarning, "audio: '" + label + "' holds no sound");
    return nullptr;
  }
  // A length the header gave was reserved to within a block; a guessed one may have
  // doubled past it, and only then is the copy to the exact size worth its peak.
  if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
  return std::make_shared<const AudioClip>(std::move(clipName), std::move(out), kept);
}

// The loader's edge: whatever a bad file makes the decoder throw ends here as one line.
template <typename Fn>
std::shared_ptr<const AudioClip> Guarded(const std::string& label, Fn&& load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    AudioLog(kLogError, "audio: cannot load '" + label + "': not enough memory");
  } catch (const std::exception& e) {
    AudioLog(kLogError, "audio: cannot load '" + label + "': " + e.what());
  }
  return nullptr;
}

// A file held in memory, read through libsndfile's virtual I/O.
struct MemoryFile {
  const unsigned char* data;
  sf_count_t size;
  sf_count_t pos = 0;

  static sf_count_t Length(void* self) { return static_cast<MemoryFile*>(self)->size; }
  static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
    auto* m = static_cast<MemoryFile*>(self);
    const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (offset < -base || offset > m->size - base) return -1;
    m->pos = base + offset;
    return m->pos;
  }
  static sf_count_t Read(void* dst, sf_count_t count, void* self) {
    auto* m = static_cast<MemoryFile*>(self);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->size - m->pos);
    if (n > 0) std::memcpy(dst, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* self) { return static_cast<MemoryFile*>(self)->pos; }
};

}  // namespace

#endif

std::string CheckSoundShape(int rate, int channels, int64_t frames, const ClipLimits& limits) {
  if (channels < 1 || channels > limits.maxChannels)
    return std::to_string(channels) + " channels (1.." + std::to_string(limits.maxChannels) + " are played)";
  if (rate < limits.minRate || rate > limits.maxRate)
    return "a sample rate of " + std::to_string(rate) + " Hz (" + std::to_string(limits.minRate) + ".." +
           std::to_string(limits.maxRate) + " Hz are played)";
  if (frames >= 0 && frames != kUnknownFrames && static_cast<double>(frames) > limits.maxSeconds * rate)
    return "it is " + Seconds(static_cast<double>(frames) / rate) + " long, more than " + Seconds(limits.maxSeconds);
  return {};
}

#ifdef __EMSCRIPTEN__
// The browser decodes the sounds (web_assets) at the mixer's rate and to the desktop's
// length; the file here is an empty stand-in.
std::shared_ptr<const AudioClip> LoadClip(const std::string& filePath, const ClipLimits& limits) {
  web::WebAssets* assets = web::WebAssets::Current();
  std::shared_ptr<const AudioClip> clip;
  std::string why = "no content store is open";
  const auto answer = assets ? assets->TakeSound(filePath, clip, why) : web::WebAssets::Answer::Unknown;
  if (answer == web::WebAssets::Answer::Ready) {
    why = CheckSoundShape(kMixRate, clip->Channels(), clip->Frames(), limits);
    if (why.empty()) return clip;
    AudioLog(kLogError, "audio: refusing '" + filePath + "': " + why);
    return nullptr;
  }
  if (answer == web::WebAssets::Answer::Pending)
    AudioLog(kLogWarning, "audio: '" + filePath + "' is not decoded yet (" + why + "); not played this time");
  else
    AudioLog(kLogError, "audio: cannot load '" + filePath + "': " + why);
  return nullptr;
}

std::shared_ptr<const AudioClip> LoadClipFromMemory(const std::string& name, const void*, size_t, const ClipLimits&) {
  AudioLog(kLogError,
           "audio: cannot load '" + name + "': the web build decodes sound files only as the browser fetches them");
  return nullptr;
}
#else
std::shared_ptr<const AudioClip> LoadClip(const std::string& filePath, const ClipLimits& limits) {
  return Guarded(filePath, [&]() -> std::shared_ptr<const AudioClip> {
    SF_INFO info{};
    SndfilePtr file(sf_open(filePath.c_str(), SFM_READ, &info));
    if (!file) {
      AudioLog(kLogError, "audio: cannot load '" + filePath + "': " + sf_strerror(nullptr));
      return nullptr;
    }
    return Decode(file.get(), info, filePath, std::filesystem::path(filePath).stem().string(), limits);
  });
}

std::shared_ptr<const AudioClip> LoadClipFromMemory(const std::string& name, const void* data, size_t size,
                                                    const ClipLimits& limits) {
  return Guarded(name, [&]() -> std::shared_ptr<const AudioClip> {
    MemoryFile mem{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(data ? size : 0)};
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
    SF_INFO info{};
    SndfilePtr file(sf_open_virtual(&io, SFM_READ, &info, &mem));
    if (!file) {
      AudioLog(kLogError, "audio: cannot load '" + name + "': " + sf_strerror(nullptr));
      return nullptr;
    }
    return Decode(file.get(), info, name, name, limits);
  });
}

#endif

}  // namespace vt::audio
