// Log hook of the audio layer.
#include "platform/audio/audio_log.h"

#include <cstdio>
#include <mutex>

namespace vt::audio {
namespace {

std::mutex gHookMutex;
AudioLogHook gHook;
thread_local ScopedLogCapture* tCapture = nullptr;

}  // namespace

void SetAudioLogHook(AudioLogHook hook) {
  std::lock_guard lock(gHookMutex);
  gHook = std::move(hook);
}

void AudioLog(int level, const std::string& text) {
  if (tCapture) {
    tCapture->lines_.push_back({level, text});
    return;
  }
  AudioLogHook hook;
  {
    // Copied out so a hook that logs again (or resets itself) cannot deadlock.
    std::lock_guard lock(gHookMutex);
    hook = gHook;
  }
  if (hook) {
    hook(level, text);
    return;
  }
  static const char* const kNames[] = {"info", "warning", "error"};
  const char* name = level >= 0 && level <= 2 ? kNames[level] : "log";
  std::fprintf(stderr, "[%s] %s\n", name, text.c_str());
}

ScopedLogCapture::ScopedLogCapture() : outer_(tCapture) { tCapture = this; }

ScopedLogCapture::~ScopedLogCapture() { tCapture = outer_; }

}  // namespace vt::audio
