// The moment recorder: encoding as pictures come, the packet ring, and the
// clips' atomic writing.
#include "platform/video/clip_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/codec_module.h"
#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"

namespace vt::video {

namespace {

constexpr size_t kMixFrames = size_t(1) << 17;  // 2.7 s of mix between two drains at most
constexpr size_t kPicturesInFlight = 2;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ClipWriteResult Problem(const std::string& file, const std::string& why) {
  ClipWriteResult r;
  r.problem = "clip " + file + ": " + why;
  return r;
}

}  // namespace

ClipRecorder::ClipRecorder(RecorderOptions options) : opt_(std::move(options)) {
  if (!opt_.newEncoder) opt_.newEncoder = [](std::string& why) { return NewClipEncoder(why); };
  if (opt_.threaded) worker_ = std::thread([this] { Work(); });
}

ClipRecorder::~ClipRecorder() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (MomentRecorder::Get() == this) MomentRecorder::Set(nullptr);
}

// ---------------------------------------------------------------------------
// Switching
// ---------------------------------------------------------------------------

void ClipRecorder::SetCapturing(bool on) {
  if (on == capturing_.load()) return;
  capturing_ = on;
  if (on) {
    std::lock_guard lock(mutex_);
    if (mix_.empty()) mix_.assign(kMixFrames * 2, 0.0f);
    return;
  }
  Reset();
}

void ClipRecorder::Reset() {
  mixOpen_ = false;
  std::unique_lock lock(mutex_);
  ++generation_;
  waiting_.clear();
  spare_.clear();
  spare_.shrink_to_fit();
  std::deque<Packet>().swap(video_);
  std::deque<Packet>().swap(audio_);
  bytes_ = 0;
  started_ = false;
  lastIndex_ = -1;
  // The encoder is the processing side's: it lets go of it when it next looks.
  if (opt_.threaded) {
    lock.unlock();
    wake_.notify_all();
  } else {
    Process(lock);
  }
}

// ---------------------------------------------------------------------------
// Pictures and mix in
// ---------------------------------------------------------------------------

bool ClipRecorder::FrameDue(double now) const {
  if (!capturing_.load()) return false;
  std::lock_guard lock(mutex_);
  return !started_ || std::llround((now - start_) * opt_.encoder.fps) > lastIndex_;
}

void ClipRecorder::PushFrame(const uint8_t* i420, double now) {
  if (!capturing_.load() || !i420) return;
  std::unique_lock lock(mutex_);
  if (!started_) {
    started_ = true;
    start_ = now;
    lastIndex_ = -1;
    mixOpen_ = true;  // the mix's clock starts with picture 0
  }
  const int64_t index = std::llround((now - start_) * opt_.encoder.fps);
  if (index <= lastIndex_) return;
  lastIndex_ = index;
  if (waiting_.size() >= kPicturesInFlight) {
    ++dropped_;
    return;
  }
  Picture p;
  p.index = index;
  if (!spare_.empty()) {
    p.i420 = std::move(spare_.back());
    spare_.pop_back();
  }
  const size_t bytes = size_t(opt_.encoder.width) * size_t(opt_.encoder.height) * 3 / 2;
  p.i420.resize(bytes);
  std::memcpy(p.i420.data(), i420, bytes);
  waiting_.push_back(std::move(p));
  if (opt_.threaded) {
    lock.unlock();
    wake_.notify_one();
  } else {
    Process(lock);
  }
}

void ClipRecorder::OnMix(const float* interleaved, int frames) {
  if (!mixOpen_.load(std::memory_order_acquire) || frames <= 0 || mix_.empty()) return;
  size_t w = mixWrite_.load(std::memory_order_relaxed);
  const size_t r = mixRead_.load(std::memory_order_acquire);
  const size_t room = kMixFrames - (w - r);
  const size_t n = std::min(room, size_t(frames));  // a full ring drops the rest
  for (size_t i = 0; i < n; ++i, ++w) {
    const size_t at = (w % kMixFrames) * 2;
    mix_[at] = interleaved[2 * i];
    mix_[at + 1] = interleaved[2 * i + 1];
  }
  mixWrite_.store(w, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Encoding (the worker, or the caller in a synchronous run)
// ---------------------------------------------------------------------------

void ClipRecorder::Work() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    // The mix is drained now and then even while no picture comes.
    wake_.wait_for(lock, std::chrono::milliseconds(50));
    if (quit_) break;
    Process(lock);
  }
}

void ClipRecorder::Process(std::unique_lock<std::mutex>& lock) {
  busy_ = true;
  uint64_t gen = generation_;
  if (encoderGeneration_ != gen) {
    // Switched off (or on again) since: what the old encoder holds goes.
    encoder_.reset();
    encoderTried_ = false;
    encoderWhy_.clear();
    samplesIn_ = 0;
    encoderGeneration_ = gen;
    mixRead_.store(mixWrite_.load(std::memory_order_acquire), std::memory_order_release);
  }
  while (!waiting_.empty() || !jobs_.empty()) {
    if (!waiting_.empty()) {
      Picture p = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      std::vector<EncodedPacket> out;
      EncodePicture(p, out);
      lock.lock();
      if (gen != generation_) break;
      Keep(out);
      if (spare_.empty()) spare_.push_back(std::move(p.i420));  // one to reuse, no more
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The span's packets, taken now: the ring goes on trimming while the file is written.
    std::vector<Packet> span;
    double first = 0, last = 0;
    const bool overlaps = !video_.empty() && job.from < TimeOf(*video_.back()) + 1.0 / opt_.encoder.fps &&
                          job.to > TimeOf(*video_.front());
    if (overlaps) {
      const double from = std::max(job.from, TimeOf(*video_.front()));
      size_t k = 0;
      for (size_t i = 0; i < video_.size(); ++i)
        if (video_[i]->key && TimeOf(*video_[i]) <= from + 1e-6) k = i;
      first = TimeOf(*video_[k]);
      for (size_t i = k; i < video_.size() && TimeOf(*video_[i]) < job.to - 1e-6; ++i) {
        span.push_back(video_[i]);
        last = TimeOf(*video_[i]) + 1.0 / opt_.encoder.fps;
      }
      if (!span.empty())
        for (const Packet& a : audio_)
          if (TimeOf(*a) >= first - 1e-6 && TimeOf(*a) < last) span.push_back(a);
    }
    lock.unlock();
    ClipWriteResult r;
    if (span.empty() || !encoder_) {
      r = Problem(job.file, "nothing is held to write");
    } else {
      std::vector<const EncodedPacket*> packets;
      for (const Packet& s : span) packets.push_back(s.get());
      r = Write(job, packets);
      if (r.ok) r.seconds = last - first;
    }
    lock.lock();
    finished_.emplace_back(std::move(job.done), std::move(r));
    if (!opt_.threaded) {
      auto done = std::move(finished_);
      finished_.clear();
      lock.unlock();
      for (auto& [d, res] : done)
        if (d) d(res);
      lock.lock();
    }
  }
  busy_ = false;
  settled_.notify_all();
}

void ClipRecorder::EncodePicture(Picture& p, std::vector<EncodedPacket>& out) {
  if (!encoder_ && !encoderTried_) {
    encoderTried_ = true;
    encoder_ = opt_.newEncoder(encoderWhy_);
    if (encoder_) {
      encoderWhy_ = encoder_->Open(opt_.encoder);
      if (!encoderWhy_.empty()) encoder_.reset();
    }
    if (!encoder_) Log::Warning("clip capture: " + encoderWhy_ + "; no clips this run");
  }
  if (!encoder_) return;
  std::string why;
  // The mix up to now first, then silence wherever the mix has fallen half a
  // second behind the pictures (no sound device), so both tracks keep time.
  DrainMix(out);
  const int64_t due = p.index * opt_.encoder.sampleRate / opt_.encoder.fps;
  if (samplesIn_ < due - opt_.encoder.sampleRate / 2) {
    std::vector<float> silence(size_t(due - samplesIn_) * 2, 0.0f);
    if (encoder_->EncodeAudio(silence.data(), int(due - samplesIn_), out, why)) samplesIn_ = due;
  }
  if (!encoder_->EncodeVideo(p.i420.data(), p.index, out, why)) Log::Warning("clip capture: " + why);
}

void ClipRecorder::DrainMix(std::vector<EncodedPacket>& out) {
  const size_t w = mixWrite_.load(std::memory_order_acquire);
  size_t r = mixRead_.load(std::memory_order_relaxed);
  if (w == r) return;
  mixScratch_.resize((w - r) * 2);
  for (size_t i = 0; r != w; ++r, ++i) {
    const size_t at = (r % kMixFrames) * 2;
    mixScratch_[2 * i] = mix_[at];
    mixScratch_[2 * i + 1] = mix_[at + 1];
  }
  mixRead_.store(r, std::memory_order_release);
  std::string why;
  const int frames = int(mixScratch_.size() / 2);
  if (encoder_->EncodeAudio(mixScratch_.data(), frames, out, why))
    samplesIn_ += frames;
  else
    Log::Warning("clip capture: " + why);
}

void ClipRecorder::Keep(std::vector<EncodedPacket>& out) {
  for (EncodedPacket& p : out) {
    bytes_ += p.data.size();
    auto kept = std::make_shared<const EncodedPacket>(std::move(p));
    (kept->video ? video_ : audio_).push_back(std::move(kept));
  }
  Trim();
}

void ClipRecorder::Trim() {
  const int fps = opt_.encoder.fps;
  while (video_.size() > 1) {
    auto next = std::find_if(video_.begin() + 1, video_.end(), [](const Packet& p) { return p->key; });
    if (next == video_.end()) break;
    const int64_t newest = video_.back()->pts + video_.back()->duration;
    if (double(newest - (*next)->pts) / fps < opt_.keepSeconds) break;
    for (auto it = video_.begin(); it != next; ++it) bytes_ -= (*it)->data.size();
    video_.erase(video_.begin(), next);
  }
  const double first = video_.empty() ? 1e300 : TimeOf(*video_.front());
  while (!audio_.empty() && TimeOf(*audio_.front()) < first - 1e-6) {
    bytes_ -= audio_.front()->data.size();
    audio_.pop_front();
  }
}

double ClipRecorder::TimeOf(const EncodedPacket& p) const {
  return start_ + double(p.pts) / (p.video ? opt_.encoder.fps : opt_.encoder.sampleRate);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

bool ClipRecorder::Held(double& from, double& to) const {
  std::lock_guard lock(mutex_);
  if (video_.empty()) return false;
  from = TimeOf(*video_.front());
  to = TimeOf(*video_.back()) + 1.0 / opt_.encoder.fps;
  return true;
}

void ClipRecorder::WriteClip(double from, double to, const std::string& file, Done done) {
  std::unique_lock lock(mutex_);
  jobs_.push_back({from, to, file, std::move(done), SteadySeconds()});
  if (opt_.threaded) {
    lock.unlock();
    wake_.notify_one();
  } else {
    Process(lock);
  }
}

ClipWriteResult ClipRecorder::Write(const Job& job, const std::vector<const EncodedPacket*>& packets) {
  namespace fs = std::filesystem;
  const std::string& file = job.file;
  const fs::path dir = fs::path(file).parent_path();
  std::string err;
  if (!dir.empty() && !storage::MakeFolders(dir.string(), &err))
    return Problem(file, "the folder cannot be made (" + err + ")");
  std::string tmp = file + ".tmp.XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return Problem(file, std::string("cannot be created (") + std::strerror(errno) + ")");
  ::fchmod(fd, 0644);  // a video of the user's, not a private temporary
  ::close(fd);
  auto fail = [&](const std::string& why) {
    ::unlink(tmp.c_str());
    return Problem(file, why);
  };
  std::string why = encoder_->WriteMp4(tmp, packets);
  if (!why.empty()) return fail(why);
  // On the disk before it takes the name, and the name on the disk after.
  const int tfd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = tfd >= 0 && ::fsync(tfd) == 0;
  if (tfd >= 0) ::close(tfd);
  if (!synced) return fail(std::string("cannot be flushed (") + std::strerror(errno) + ")");
  if (::rename(tmp.c_str(), file.c_str()) != 0)
    return fail(std::string("cannot take its name (") + std::strerror(errno) + ")");
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  ClipWriteResult r;
  r.ok = true;
  r.file = file;
  // The wall time only where it means something: a synchronous run's trace stays the same from run to run.
  if (opt_.threaded)
    Log::Info("clip written in " + std::to_string(int(std::lround((SteadySeconds() - job.asked) * 1000))) +
              " ms: " + file);
  return r;
}

void ClipRecorder::Poll() {
  std::vector<std::pair<Done, ClipWriteResult>> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (auto& [d, r] : done)
    if (d) d(r);
}

// ---------------------------------------------------------------------------
// Looking in
// ---------------------------------------------------------------------------

ClipRecorder::Stats ClipRecorder::GetStats() const {
  std::lock_guard lock(mutex_);
  Stats s;
  s.packets = video_.size() + audio_.size();
  s.bytes = bytes_;
  for (const Packet& p : video_) s.keyframes += p->key ? 1 : 0;
  if (!video_.empty()) {
    s.firstPicture = video_.front()->pts;
    s.lastPicture = video_.back()->pts;
  }
  s.droppedPictures = dropped_;
  return s;
}

void ClipRecorder::Settle() {
  std::unique_lock lock(mutex_);
  if (!opt_.threaded) return;
  wake_.notify_all();
  settled_.wait(lock, [this] { return !busy_ && waiting_.empty() && jobs_.empty(); });
}

}  // namespace vt::video
