// Helpers for the audio tests: temporary sound files written with libsndfile, synthetic
// clips, rendering a mixer into a buffer, and a recorder for the audio log hook.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"
#include "support/temp_folder.h"

namespace vt::audio::testing {

constexpr double kTwoPi = 6.283185307179586;

// Writes interleaved samples as a sound file; `format` is an SF_FORMAT_* major|subtype pair.
inline bool WriteSound(const std::string& path, int format, int rate, int channels,
                       const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
  const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
  sf_close(f);
  return ok;
}

struct ReadBack {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

inline ReadBack ReadSound(const std::string& path) {
  ReadBack out;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return out;
  out.rate = info.samplerate;
  out.channels = info.channels;
  out.samples.resize(static_cast<size_t>(info.frames * info.channels));
  out.samples.resize(static_cast<size_t>(sf_readf_float(f, out.samples.data(), info.frames) * info.channels));
  sf_close(f);
  return out;
}

// `frames` frames of a sine, interleaved over `channels`; channel c has amplitude amp / (c + 1)
// and the odd channels are inverted, so every channel is told apart.
inline std::vector<float> Sine(int channels, int64_t frames, double freq, int rate, double amp) {
  std::vector<float> s(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    const double v = amp * std::sin(kTwoPi * freq * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) s[i * channels + c] = static_cast<float>((c % 2 ? -v : v) / (c + 1));
  }
  return s;
}

// Every frame L = R = v.
inline std::shared_ptr<const AudioClip> DcClip(float v, int64_t frames, std::string name = "dc") {
  return std::make_shared<const AudioClip>(std::move(name), std::vector<float>(static_cast<size_t>(2 * frames), v));
}

// Frame i holds L = i / 65536, R = -L: a sample tells which frame of the clip it came from.
constexpr float kRampStep = 1.0f / 65536.0f;
inline std::shared_ptr<const AudioClip> RampClip(int64_t frames, std::string name = "ramp") {
  std::vector<float> s(static_cast<size_t>(2 * frames));
  for (int64_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<float>(i) * kRampStep;
    s[2 * i + 1] = -s[2 * i];
  }
  return std::make_shared<const AudioClip>(std::move(name), std::move(s));
}

// Renders `frames` frames and returns the left channel (and the right, if asked).
inline std::vector<float> RenderLeft(Mixer& m, int frames, std::vector<float>* right = nullptr) {
  std::vector<float> buf(static_cast<size_t>(2 * frames));
  m.Render(buf.data(), frames);
  std::vector<float> left(static_cast<size_t>(frames));
  if (right) right->resize(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    left[i] = buf[2 * i];
    if (right) (*right)[i] = buf[2 * i + 1];
  }
  return left;
}

// Records audio log lines (and the thread each came from) while alive.
class LogRecorder {
 public:
  struct Line {
    int level;
    std::string text;
    std::thread::id thread;
  };
  LogRecorder() {
    SetAudioLogHook([this](int level, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, text, std::this_thread::get_id()});
    });
  }
  ~LogRecorder() { SetAudioLogHook({}); }
  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int Count() const { return static_cast<int>(Lines().size()); }
  bool Contains(const std::string& part, int level = -1) const {
    for (const Line& l : Lines())
      if (l.text.find(part) != std::string::npos && (level < 0 || l.level == level)) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace vt::audio::testing
