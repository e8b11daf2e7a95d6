// Where the headless backend sends the mix: nowhere (NullSink) or a WAV file (WavWriter),
// with SinkDriver asking the mixer for exactly the frames each virtual step is owed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/mix_clock.h"

typedef struct sf_private_tag SNDFILE;

namespace vt::audio {

class Mixer;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // `interleaved` holds 2 * frames floats at kMixRate.
  virtual void Write(const float* interleaved, int frames) = 0;
  virtual int64_t FramesWritten() const = 0;
};

class NullSink final : public AudioSink {
 public:
  void Write(const float*, int frames) override { frames_ += frames > 0 ? frames : 0; }
  int64_t FramesWritten() const override { return frames_; }

 private:
  int64_t frames_ = 0;
};

enum class WavSampleFormat : int32_t { kPcm16, kFloat32 };

class WavWriter final : public AudioSink {
 public:
  WavWriter() = default;
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates or truncates the file. Logs and returns false when it cannot be written.
  bool Open(const std::string& path, WavSampleFormat format = WavSampleFormat::kPcm16);
  bool IsOpen() const { return file_ != nullptr; }
  // Ignored (after one log line) while no file is open.
  void Write(const float* interleaved, int frames) override;
  int64_t FramesWritten() const override { return frames_; }
  // Finishes the header; also done by the destructor.
  void Close();

 private:
  SNDFILE* file_ = nullptr;
  std::string path_;
  int64_t frames_ = 0;
  bool warnedClosed_ = false;
};

// Drives a sink from the mixer on virtual time.
class SinkDriver {
 public:
  SinkDriver(Mixer& mixer, AudioSink& sink);
  // Renders and writes the frames owed for dt seconds; returns how many.
  int Step(double dt);
  const MixClock& Clock() const { return clock_; }

 private:
  static constexpr int kChunkFrames = 1024;
  Mixer& mixer_;
  AudioSink& sink_;
  MixClock clock_;
  std::vector<float> buffer_;
};

}  // namespace vt::audio
