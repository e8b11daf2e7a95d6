// Decodes sound files on a worker thread; results reach their callbacks on the main
// thread, inside PumpCompleted, between frames. What is loaded this way is long (music
// tracks): up to a budget of bytes, a decoded file is kept, and loading it again hands
// out the same samples by the same way and at the same time as a decode would, instead of
// decoding megabytes once more and holding two copies while the old one is let go.
// A build without threads (VANTOR_NO_THREADS) decodes inside Load instead; the
// callbacks still come from PumpCompleted, in the order the loads were asked for.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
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

  // `load` defaults to LoadClip; a test may put a double in. `keepBytes` is the budget
  // of decoded samples kept for loading again (0 keeps none); beyond it the least
  // recently loaded go first.
  explicit AsyncLoader(LoadFn load = {}, size_t keepBytes = 0);
  // Pending requests are dropped without their callbacks; a decode in progress is waited for.
  ~AsyncLoader();
  AsyncLoader(const AsyncLoader&) = delete;
  AsyncLoader& operator=(const AsyncLoader&) = delete;

  void Load(std::string path, Callback onDone);

  // Main thread: replays the workers' log lines, then runs the callbacks of every
  // finished load, in the order they finished. Returns how many were delivered.
  int PumpCompleted();

  // A build without threads may get files that are not at hand yet (the web build's come
  // over the network): `notYet(path)` true keeps that load, and those after it, in line
  // until a later PumpCompleted finds it there. Null (the default) waits for nothing.
  using NotYetFn = bool (*)(const std::string& path);
  static void SetNotYet(NotYetFn notYet);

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

  struct Kept {
    std::shared_ptr<const AudioClip> clip;
    std::vector<ScopedLogCapture::Line> log;  // said again on each load, as a decode would
    uint64_t lastUse = 0;
  };

  void Run();
  // Without threads: serves the requests in line up to the first whose file is not there yet.
  void ServeReady(std::unique_lock<std::mutex>& lock);
  // Takes the oldest request and serves it; `lock` holds mutex_ and is let go while decoding.
  void Serve(std::unique_lock<std::mutex>& lock);
  // Worker thread, with mutex_ held.
  void Keep(const std::string& path, const std::shared_ptr<const AudioClip>& clip,
            const std::vector<ScopedLogCapture::Line>& log);

  LoadFn load_;
  size_t keepBytes_ = 0;
  std::map<std::string, Kept> kept_;  // by path; guarded by mutex_
  uint64_t useClock_ = 0;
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
