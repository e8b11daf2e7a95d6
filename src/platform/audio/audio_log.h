// Log hook of the audio layer: the engine routes it to its own log; until then lines go to stderr.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vt::audio {

enum LogLevel : int { kLogInfo = 0, kLogWarning = 1, kLogError = 2 };

using AudioLogHook = std::function<void(int level, const std::string& text)>;

// An empty hook restores the stderr default. Safe to call from any thread.
void SetAudioLogHook(AudioLogHook hook);

// Writes one line through the hook (or into the calling thread's capture, see below).
void AudioLog(int level, const std::string& text);

// While alive, AudioLog calls made on this thread are kept here instead of being
// written, so work done on a worker thread can have its lines replayed on the
// main thread, where the engine's log lives. Captures nest; the innermost wins.
class ScopedLogCapture {
 public:
  struct Line {
    int level = kLogInfo;
    std::string text;
  };

  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<Line> Take() { return std::move(lines_); }

 private:
  friend void AudioLog(int level, const std::string& text);
  std::vector<Line> lines_;
  ScopedLogCapture* outer_ = nullptr;
};

}  // namespace vt::audio
