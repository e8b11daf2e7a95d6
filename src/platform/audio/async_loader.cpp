// Background decoding of sound files.
#include "platform/audio/async_loader.h"

#include <exception>

namespace vt::audio {

namespace {
// A build without threads (VANTOR_NO_THREADS, the web's) decodes inside Load,
// where the worker would be woken; callbacks still wait for PumpCompleted.
#ifdef VANTOR_NO_THREADS
constexpr bool kWorkerThread = false;
#else
constexpr bool kWorkerThread = true;
#endif

// One hook shared by all loaders. The mutex of a loader does not guard it, and only builds without
// a worker thread consult it.
AsyncLoader::NotYetFn notYet = nullptr;

size_t Bytes(const AudioClip& c) { return size_t(c.Frames()) * size_t(c.Channels()) * sizeof(float); }
}  // namespace

AsyncLoader::AsyncLoader(LoadFn load, size_t keepBytes)
    : load_(load ? std::move(load) : LoadFn([](const std::string& path) { return LoadClip(path); })),
      keepBytes_(keepBytes) {
  // Started in the body, once the members that Run uses are constructed.
  if (kWorkerThread) worker_ = std::thread(&AsyncLoader::Run, this);
}

AsyncLoader::~AsyncLoader() {
  {
    // Setting quit_ under the mutex keeps the worker from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AsyncLoader::SetNotYet(NotYetFn fn) { notYet = fn; }

void AsyncLoader::ServeReady(std::unique_lock<std::mutex>& lock) {
  // The order of callbacks is the order of loads: one not there yet holds the rest.
  while (!pending_.empty() && !(notYet && !kept_.count(pending_.front().path) && notYet(pending_.front().path)))
    Serve(lock);
}

void AsyncLoader::Load(std::string path, Callback onDone) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(path), std::move(onDone)});
  }
  if (!kWorkerThread) {
    std::unique_lock lock(mutex_);
    ServeReady(lock);
    return;
  }
  wake_.notify_one();
}

void AsyncLoader::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return quit_ || !pending_.empty(); });
    if (quit_) return;
    Serve(lock);
  }
}

// Needs a non-empty pending_, and returns with the lock held again on both paths.
void AsyncLoader::Serve(std::unique_lock<std::mutex>& lock) {
  Request req = std::move(pending_.front());
  pending_.pop_front();
  if (auto k = kept_.find(req.path); k != kept_.end()) {
    k->second.lastUse = ++useClock_;
    done_.push_back({std::move(req.path), std::move(req.onDone), k->second.clip, k->second.log});
    decoded_.notify_all();
    return;
  }
  // Counted before the lock is let go: the request has left pending_ and is not yet in done_, so
  // only decoding_ shows it to Outstanding and WaitUntilDecoded.
  ++decoding_;
  lock.unlock();

  Result result{std::move(req.path), std::move(req.onDone), nullptr, {}};
  {
    // The engine's log is main-thread only: keep the lines for PumpCompleted.
    ScopedLogCapture capture;
    try {
      result.clip = load_(result.path);
    } catch (const std::exception& e) {
      // The clip stays null, but the result is still queued, so the callback runs and the request
      // is not lost.
      AudioLog(kLogError, "audio: loading '" + result.path + "' failed: " + e.what());
    }
    result.log = capture.Take();
  }

  lock.lock();
  --decoding_;
  // Failures are not kept, so loading the path again tries the file again.
  if (result.clip) Keep(result.path, result.clip, result.log);
  done_.push_back(std::move(result));
  decoded_.notify_all();
}

void AsyncLoader::Keep(const std::string& path, const std::shared_ptr<const AudioClip>& clip,
                       const std::vector<ScopedLogCapture::Line>& log) {
  // A clip over the whole budget would push out all the others and still not fit.
  if (Bytes(*clip) > keepBytes_) return;
  kept_[path] = {clip, log, ++useClock_};
  size_t total = 0;
  for (auto& [p, k] : kept_) total += Bytes(*k.clip);
  // With a budget of 100, clips of 60 and 30 and a new one of 40 make 130; dropping the older 60
  // leaves 70. The new clip has the highest lastUse and fits alone, so it survives.
  while (total > keepBytes_) {
    auto oldest = kept_.begin();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    total -= Bytes(*oldest->second.clip);
    kept_.erase(oldest);
  }
}

int AsyncLoader::PumpCompleted() {
  std::deque<Result> ready;
  {
    std::unique_lock lock(mutex_);
    if (!kWorkerThread) ServeReady(lock);
    // Taken out in one swap so that callbacks run without the mutex and may call Load; what
    // finishes meanwhile waits for the next call.
    ready.swap(done_);
  }
  for (Result& r : ready) {
    for (const auto& line : r.log) AudioLog(line.level, line.text);
    if (r.onDone) r.onDone(r.path, std::move(r.clip));
  }
  return static_cast<int>(ready.size());
}

int AsyncLoader::Outstanding() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pending_.size() + done_.size()) + decoding_;
}

void AsyncLoader::WaitUntilDecoded() {
  std::unique_lock lock(mutex_);
  // Without threads nothing decodes meanwhile: what is left in line waits for its file.
  if (!kWorkerThread) return;
  decoded_.wait(lock, [&] { return pending_.empty() && decoding_ == 0; });
}

}  // namespace vt::audio
