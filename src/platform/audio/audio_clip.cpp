// Decoded sound clips and their loading through libsndfile.
#include "platform/audio/audio_clip.h"

#include <sndfile.h>

#include <filesystem>

#include "platform/audio/audio_log.h"
#include "platform/audio/resampler.h"

namespace vt::audio {

AudioClip::AudioClip(std::string name, std::vector<float> interleavedStereo) : name_(std::move(name)) {
  if (interleavedStereo.size() % 2 != 0) {
    AudioLog(kLogWarning, "audio: clip '" + name_ + "' has an odd sample count; the last sample is dropped");
    interleavedStereo.pop_back();
  }
  frames_ = static_cast<int64_t>(interleavedStereo.size() / 2);
  samples_ = std::make_shared<const std::vector<float>>(std::move(interleavedStereo));
}

AudioClip::AudioClip(std::string name, std::shared_ptr<const std::vector<float>> samples)
    : name_(std::move(name)), samples_(std::move(samples)), frames_(static_cast<int64_t>(samples_->size() / 2)) {}

std::shared_ptr<const AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& mono) {
  std::vector<float> stereo(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  return std::make_shared<const AudioClip>(std::move(name), std::move(stereo));
}

std::shared_ptr<const AudioClip> AudioClip::WithName(std::string name) const {
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), samples_));
}

namespace {

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// Reads the whole file as stereo: mono is doubled, more than two channels keep the first pair
// (front left and right in every layout libsndfile reads).
bool ReadStereo(SNDFILE* file, int channels, std::vector<float>& stereo) {
  constexpr sf_count_t kChunkFrames = 8192;
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames * channels));
  while (true) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), kChunkFrames);
    if (got < 0) return false;
    if (got == 0) break;
    const size_t base = stereo.size();
    stereo.resize(base + static_cast<size_t>(2 * got));
    float* dst = stereo.data() + base;
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = chunk.data() + i * channels;
      dst[2 * i] = frame[0];
      dst[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
    }
    if (got < kChunkFrames) break;
  }
  return sf_error(file) == SF_ERR_NO_ERROR;
}

}  // namespace

std::shared_ptr<const AudioClip> LoadClip(const std::string& filePath) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(filePath.c_str(), SFM_READ, &info));
  if (!file) {
    AudioLog(kLogError, "audio: cannot load '" + filePath + "': " + sf_strerror(nullptr));
    return nullptr;
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    AudioLog(kLogError, "audio: cannot load '" + filePath + "': no channels or no sample rate");
    return nullptr;
  }
  std::vector<float> stereo;
  if (info.frames > 0) stereo.reserve(static_cast<size_t>(2 * info.frames));
  if (!ReadStereo(file.get(), info.channels, stereo)) {
    AudioLog(kLogError, "audio: cannot decode '" + filePath + "': " + sf_strerror(file.get()));
    return nullptr;
  }
  file.reset();
  if (stereo.empty()) {
    AudioLog(kLogWarning, "audio: '" + filePath + "' holds no sound");
    return nullptr;
  }
  if (info.samplerate != kMixRate) {
    stereo = ResampleStereo(stereo.data(), static_cast<int64_t>(stereo.size() / 2), info.samplerate, kMixRate);
    if (stereo.empty()) return nullptr;  // the resampler has logged why
  }
  return std::make_shared<const AudioClip>(std::filesystem::path(filePath).stem().string(), std::move(stereo));
}

}  // namespace vt::audio
