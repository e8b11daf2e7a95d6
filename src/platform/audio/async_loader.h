// Decodes sound files on a worker thread; results reach their callbacks on the main
// thread, inside PumpCompleted, between frames.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_log.h"

namespace vt::audio {

class AsyncLoader {
 public:
  // clip is null when the file could not be loaded (its log line comes just before).
  using Callback = std::function<void(const std::string& path, std::shared_ptr<const AudioClip> clip)>;
  using LoadFn = std::function<std::shared_ptr<const AudioClip>(const std::string& path)>;

  // `load` defaults to LoadClip; a test may put a double in.
  explicit AsyncLoader(LoadFn load = {});
  // Pending requests are dropped without their callbacks; a decode in progress is waited for.
  ~AsyncLoader();
  AsyncLoader(const AsyncLoader&) = delete;
  AsyncLoader& operator=(const AsyncLoader&) = delete;

  void Load(std::string path, Callback onDone);

  // Main thread: replays the workers' log lines, then runs the callbacks of every
  // finished load, in the order they finished. Returns how many were delivered.
  int PumpCompleted();

  // Loads requested and not yet delivered by PumpCompleted.
  int Outstanding() const;
  // Blocks until every request made so far is decoded and waiting for PumpCompleted.
  void WaitUntilDecoded();

 private:
  struct Request {
    std::string path;
    Callback onDone;
  };
  struct Result {
    std::string path;
    Callback onDone;
    std::shared_ptr<const AudioClip> clip;
    std::vector<ScopedLogCapture::Line> log;
  };

  void Run();

  LoadFn load_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable decoded_;
  std::deque<Request> pending_;
  std::deque<Result> done_;
  int decoding_ = 0;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace vt::audio
