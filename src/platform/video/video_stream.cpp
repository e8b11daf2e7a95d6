// A clip decoded on a worker thread, through the codec module's decoder.
#include "platform/video/video_stream.h"

#include "platform/core/codec_module.h"

namespace vt::video {

// ---------------------------------------------------------------- the stream

VideoStream::VideoStream(std::string file, StreamLimits limits) : file_(std::move(file)), limits_(limits) {
  worker_ = std::thread([this] { Run(); });
}

VideoStream::~VideoStream() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

VideoStream::Status VideoStream::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

VideoStream::Status VideoStream::WaitPrepared() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return status_ != Status::Preparing; });
  return status_;
}

std::string VideoStream::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool VideoStream::Drained() const {
  std::lock_guard lock(mutex_);
  return status_ == Status::Failed || (eof_ && queue_.empty());
}

bool VideoStream::Broken() const {
  std::lock_guard lock(mutex_);
  return broken_ || status_ == Status::Failed;
}

int64_t VideoStream::FramesDecoded() const {
  std::lock_guard lock(mutex_);
  return decoded_;
}

bool VideoStream::Advance(double t, bool wait, std::unique_ptr<VideoFrame>& current) {
  std::unique_lock lock(mutex_);
  if (status_ != Status::Ready) return false;
  bool changed = false;
  for (;;) {
    while (!queue_.empty() && queue_.front()->pts <= t + 1e-6) {
      if (current) spare_.push_back(std::move(current));
      current = std::move(queue_.front());
      queue_.pop_front();
      changed = true;
    }
    wake_.notify_one();
    if (!wait || !queue_.empty() || eof_) break;
    changed_.wait(lock, [this] { return !queue_.empty() || eof_; });
  }
  return changed;
}

void VideoStream::Run() {
  auto fail = [this](const std::string& why) {
    std::lock_guard lock(mutex_);
    failure_ = "video: '" + file_ + "' " + why;
    status_ = Status::Failed;
    changed_.notify_all();
  };
  std::string why;
  std::unique_ptr<ClipDecoder> decoder = NewClipDecoder(why);
  if (!decoder) {
    // No decoder at all: its line is told once, by the first clip; the others fail quietly.
    std::lock_guard lock(mutex_);
    failure_ = why;
    status_ = Status::Failed;
    changed_.notify_all();
    return;
  }

  ClipInfo info;
  why = decoder->Open(file_, limits_, info);
  if (!why.empty()) return fail(why);
  std::vector<float> sound = decoder->DecodeSound(file_, limits_);
  if (!sound.empty()) info.sound = std::make_shared<const audio::AudioClip>(file_, std::move(sound));

  // Ready means the first picture is in hand.
  auto first = std::make_unique<VideoFrame>();
  int got = decoder->Next(*first, why);
  if (got <= 0) return fail(got < 0 ? why : "has no pictures");
  info.fullRange = info.fullRange || decoder->ConvertedFullRange();
  {
    std::lock_guard lock(mutex_);
    info_ = info;
    queue_.push_back(std::move(first));
    decoded_ = 1;
    status_ = Status::Ready;
  }
  changed_.notify_all();

  for (;;) {
    std::unique_ptr<VideoFrame> buf;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || int(queue_.size()) < limits_.queue; });
      if (quit_) return;
      if (!spare_.empty()) {
        buf = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!buf) buf = std::make_unique<VideoFrame>();
    got = decoder->Next(*buf, why);
    const int64_t expected = decoder->ExpectedFrames();
    if (got == 0 && expected > 0 && decoded_ < expected)
      got = -1,
      why = "is cut short after " + std::to_string(decoded_) + " of " + std::to_string(expected) + " pictures";
    std::lock_guard lock(mutex_);
    if (got > 0) {
      queue_.push_back(std::move(buf));
      ++decoded_;
    } else {
      eof_ = true;
      if (got < 0) {
        broken_ = true;
        failure_ = "video: '" + file_ + "' " + why;
      }
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

}  // namespace vt::video
