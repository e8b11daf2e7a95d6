// Decoded sound: float samples at the mixer's rate, shared read-only by channels and voices.
// A mono sound is kept as its one channel and heard on both sides, which halves what
// every voice line and track costs; the mix is the same as from a copied pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sample_buffer.h"

namespace vt::audio {

constexpr int kMixRate = 48000;
constexpr int kMixChannels = 2;

class AudioClip {
 public:
  // `interleavedStereo` is L,R,L,R... at kMixRate; a trailing odd sample is dropped.
  AudioClip(std::string name, std::vector<float> interleavedStereo);

  // Mono samples at kMixRate, heard on both sides.
  static std::shared_ptr<const AudioClip> FromMono(std::string name, const std::vector<float>& mono);
  // `samples` holds `channels` (1: mono, 2: interleaved L,R) samples a frame at kMixRate.
  AudioClip(std::string name, SampleVector samples, int channels);

  const std::string& Name() const { return name_; }
  int64_t Frames() const { return frames_; }
  double Length() const { return static_cast<double>(frames_) / kMixRate; }
  int Channels() const { return channels_; }
  // Channels() floats a frame, Frames() frames.
  const float* Samples() const { return samples_->data(); }
  float Left(int64_t frame) const { return (*samples_)[channels_ * frame]; }
  float Right(int64_t frame) const { return (*samples_)[channels_ * frame + channels_ - 1]; }

  // The same sound under another name; the samples are shared, not copied.
  std::shared_ptr<const AudioClip> WithName(std::string name) const;

 private:
  AudioClip(std::string name, std::shared_ptr<const SampleVector> samples, int channels);

  std::string name_;
  std::shared_ptr<const SampleVector> samples_;
  int channels_ = 2;
  int64_t frames_ = 0;
};

// What a sound file may ask for. Its header is checked against these before anything
// is allocated for it, and a file of unknown length is read with the length cap.
struct ClipLimits {
  int minRate = 8000;
  int maxRate = 192000;
  int maxChannels = 8;      // the mixer keeps the first pair
  double maxSeconds = 600;  // at the file's own rate
};

// Frames of a file whose header does not tell its length.
constexpr int64_t kUnknownFrames = INT64_MAX;

// Why a sound of this rate, channel count and length (kUnknownFrames, or negative, when
// its header does not say) cannot be loaded; empty when it can.
std::string CheckSoundShape(int rate, int channels, int64_t frames, const ClipLimits& limits = {});

// Decodes a sound file (WAV, OGG Vorbis, FLAC, anything libsndfile reads) into a clip
// at kMixRate. The clip is named after the file without folder and extension.
// Returns null and logs one line naming the file when it is missing, unreadable, empty,
// outside the limits, or too large for the memory at hand.
std::shared_ptr<const AudioClip> LoadClip(const std::string& filePath, const ClipLimits& limits = {});

// The same, from a whole file held in memory; `name` names the clip and its log lines.
std::shared_ptr<const AudioClip> LoadClipFromMemory(const std::string& name, const void* data, size_t size,
                                                    const ClipLimits& limits = {});

}  // namespace vt::audio
