// One clip being decoded: a worker thread opens the file, checks its header,
// decodes the whole sound track and then keeps a small queue of decoded
// pictures (YUV 4:2:0) filled ahead of the main thread, which takes them by time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace vt::video {

// One decoded picture: planes Y (w x h), U and V (w/2 x h/2), packed in `data`.
struct VideoFrame {
  int w = 0, h = 0;
  double pts = 0;       // seconds from the clip's start
  double duration = 0;  // until the next picture
  std::vector<uint8_t> data;

  const uint8_t* Y() const { return data.data(); }
  const uint8_t* U() const { return data.data() + size_t(w) * h; }
  const uint8_t* V() const { return U() + size_t(w / 2) * (h / 2); }
  size_t Bytes() const { return size_t(w) * h * 3 / 2; }
};

struct StreamLimits {
  int maxWidth = 1080;  // larger pictures are scaled down to fit, keeping their shape
  int maxHeight = 1920;
  int absurd = 8192;            // a header claiming more than this on a side is refused
  double maxSoundSeconds = 60;  // a longer sound track is cut here
  int queue = 4;                // pictures decoded ahead
};

struct ClipInfo {
  int width = 0, height = 0;  // of the pictures handed out (even, within the limits)
  int sourceWidth = 0, sourceHeight = 0;
  double frameDuration = 1.0 / 30;                // nominal
  double duration = 0;                            // from the header; 0 when unknown
  bool fullRange = false;                         // JPEG-range luma and chroma
  bool bt709 = true;                              // else BT.601
  std::shared_ptr<const audio::AudioClip> sound;  // null without a sound track
};

class VideoStream {
 public:
  enum class Status : int32_t { Preparing, Ready, Failed };

  // Starts the worker at once. `name` labels the sound clip and log lines.
  VideoStream(std::string file, StreamLimits limits = {});
  ~VideoStream();  // stops and joins the worker
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  const std::string& file() const { return file_; }

  Status status() const;
  // Blocks until preparation has succeeded or failed.
  Status WaitPrepared();
  // Valid once Ready.
  const ClipInfo& info() const { return info_; }
  // The line that says why preparation failed, or why decoding stopped early.
  std::string failure() const;

  // Main thread. Moves `current` forward to the latest picture whose time has
  // come at `t` (seconds of clip time); true when it changed. With `wait`, it
  // first blocks until the worker has decoded past `t` or reached the end, so
  // the picture chosen depends on `t` alone.
  bool Advance(double t, bool wait, std::unique_ptr<VideoFrame>& current);
  // No picture is left to come: the last one was handed out (or decoding failed).
  bool Drained() const;
  // When decoding stopped on an error rather than at the end of the file.
  bool Broken() const;

  // Pictures decoded so far (for tests and benchmarks).
  int64_t FramesDecoded() const;

 private:
  struct Impl;
  void Run();

  std::string file_;
  StreamLimits limits_;
  ClipInfo info_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the worker waits for room in the queue
  std::condition_variable changed_;  // the main thread waits for pictures or the end
  Status status_ = Status::Preparing;
  std::deque<std::unique_ptr<VideoFrame>> queue_;
  std::vector<std::unique_ptr<VideoFrame>> spare_;  // returned buffers, reused
  bool eof_ = false;
  bool broken_ = false;
  bool quit_ = false;
  std::string failure_;
  int64_t decoded_ = 0;
  std::thread worker_;
};

}  // namespace vt::video
