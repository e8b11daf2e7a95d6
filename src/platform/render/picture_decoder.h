// PNG pictures to upload-ready pixels: premultiplied, bottom row first, with every
// mip level. Worker threads (one unless told more) do the decoding, so pictures
// can be made ready in the background and a picture needed now waits only for itself
// (without threads, VANTOR_NO_THREADS, the frame loop lends the decoder its spare turns).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vt::render {

// An allocator whose new elements are left unset, for buffers that are written
// whole before they are read: a full-screen picture's chain is not zeroed first.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PictureBytes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

struct PictureLevel {
  int w = 0, h = 0;
  size_t offset = 0;  // into DecodedPicture::pixels
};

struct DecodedPicture {
  int w = 0, h = 0;                  // the picture's own size
  std::string error;                 // why it could not be read; empty when there are pixels
  PictureBytes pixels;               // the levels one after another, the first kept level first
  std::vector<PictureLevel> levels;  // down to 1×1
  bool pending = false;              // the web build's: still on its way; w, h and error say so

  bool ok() const { return error.empty() && !levels.empty(); }
};

// rgba: w*h*4 bytes, straight alpha, rows from the top. Flips to GL's row order,
// premultiplies, and builds the chain of levels after leaving out `skipLevels`.
void PrepareLevels(const uint8_t* rgba, int w, int h, int skipLevels, DecodedPicture& out);

// Reads and prepares one file on the calling thread. Files whose header gives a
// side longer than maxSide are refused before any pixel is decoded.
DecodedPicture DecodePictureFile(const std::string& path, int maxSide, int skipLevels);

class PictureDecoder {
 public:
  using DecodeFn = DecodedPicture (*)(const std::string& path, int maxSide, int skipLevels);
  // `decode` defaults to DecodePictureFile; a test may put a double in.
  explicit PictureDecoder(DecodeFn decode = nullptr);
  // Requests not started are dropped; a decode in progress is waited for.
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Up to `n` decodes at once from now on (1 to kMaxWorkers): a run that needs many
  // pictures at one moment and can hold them all. Workers start as requests come.
  static constexpr int kMaxWorkers = 8;
  void SetWorkers(int n);

  // Queues a decode in the background unless that path is queued, in progress or done.
  void Request(const std::string& path, int maxSide, int skipLevels);
  // True from Request until the result is taken.
  bool Pending(const std::string& path) const;
  // The result for `path`: waits for a queued or running decode (moving it to the
  // front of the queue); decodes on the worker and waits when it was never requested.
  DecodedPicture Take(const std::string& path, int maxSide, int skipLevels);
  // Paths whose decode has finished, in the order they finished.
  std::vector<std::string> Finished() const;
  // A build without threads (VANTOR_NO_THREADS) decodes up to `maxJobs` queued
  // requests here, on the caller's thread, and returns how many; with a worker
  // this does nothing (returns 0).
  size_t RunQueued(size_t maxJobs);

 private:
  struct Job {
    std::string path;
    int maxSide = 0, skipLevels = 0;
  };
  void Run();
  void StartWorkerLocked();
  bool RunningLocked(const std::string& path) const;

  DecodeFn decode_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> queue_;
  std::vector<std::string> running_;  // the paths being decoded
  std::unordered_map<std::string, DecodedPicture> results_;
  std::vector<std::string> finishedOrder_;
  bool quit_ = false;
  int wanted_ = 1;
#if !defined(VANTOR_NO_THREADS)
  std::vector<std::thread> workers_;  // started as requests come, up to wanted_
#endif
};

}  // namespace vt::render
