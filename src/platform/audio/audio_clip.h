// Decoded sound: interleaved float stereo at the mixer's rate, shared read-only by channels and voices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt::audio {

constexpr int kMixRate = 48000;
constexpr int kMixChannels = 2;

class AudioClip {
 public:
  // `interleavedStereo` is L,R,L,R... at kMixRate; a trailing odd sample is dropped.
  AudioClip(std::string name, std::vector<float> interleavedStereo);

  // Mono samples at kMixRate, copied to both sides.
  static std::shared_ptr<const AudioClip> FromMono(std::string name, const std::vector<float>& mono);

  const std::string& Name() const { return name_; }
  int64_t Frames() const { return frames_; }
  double Length() const { return static_cast<double>(frames_) / kMixRate; }
  // 2 * Frames() floats.
  const float* Samples() const { return samples_->data(); }
  float Left(int64_t frame) const { return (*samples_)[2 * frame]; }
  float Right(int64_t frame) const { return (*samples_)[2 * frame + 1]; }

  // The same sound under another name; the samples are shared, not copied.
  std::shared_ptr<const AudioClip> WithName(std::string name) const;

 private:
  AudioClip(std::string name, std::shared_ptr<const std::vector<float>> samples);

  std::string name_;
  std::shared_ptr<const std::vector<float>> samples_;
  int64_t frames_ = 0;
};

// Decodes a sound file (WAV, OGG Vorbis, FLAC, anything libsndfile reads) into a clip
// at kMixRate. The clip is named after the file without folder and extension.
// Returns null and logs one line when the file is missing, unreadable or empty.
std::shared_ptr<const AudioClip> LoadClip(const std::string& filePath);

}  // namespace vt::audio
