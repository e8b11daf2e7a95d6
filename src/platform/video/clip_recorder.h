// The moment recorder behind MomentRecorder: pictures handed in by the
// backend's frame grab and the mix heard through the mixer's tap are encoded
// as they come (on a worker thread, or on the caller's in a synchronous run)
// and kept as packets in a ring bounded by time: whole keyframe groups leave
// from the front once the rest still covers the seconds kept.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/video/clip_encoder.h"
#include "platform/video/moment_recorder.h"

namespace vt::video {

struct RecorderOptions {
  bool threaded = true;     // false: pictures are encoded and clips written inside the calls
  double keepSeconds = 20;  // at least this much is held once it has run that long
  EncoderSettings encoder;
  // Where encoders come from (the codec module; tests may hand in another).
  std::function<std::unique_ptr<ClipEncoder>(std::string& why)> newEncoder;
};

class ClipRecorder final : public MomentRecorder, public audio::MixTap {
 public:
  explicit ClipRecorder(RecorderOptions options = {});
  ~ClipRecorder() override;
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  void SetCapturing(bool on) override;
  bool Capturing() const override { return capturing_.load(); }
  bool Held(double& from, double& to) const override;
  void WriteClip(double from, double to, const std::string& file, Done done) override;

  // ------------------------------------------------ the backend (main thread)
  // Whether a picture is due at world time `now`: one each 1/fps s.
  bool FrameDue(double now) const;
  // A picture taken at `now`: planes Y, U, V at the encoder's size, top row
  // first (as the frame grab hands them); copied. Dropped when the worker is
  // still busy with two.
  void PushFrame(const uint8_t* i420, double now);
  // Runs the `done` of writes that finished (call between frames).
  void Poll();
  int Width() const { return opt_.encoder.width; }
  int Height() const { return opt_.encoder.height; }

  // ------------------------------------------------ the mixer's thread
  void OnMix(const float* interleaved, int frames) override;

  // ------------------------------------------------ tests and benchmarks
  struct Stats {
    size_t packets = 0, bytes = 0;
    int keyframes = 0;
    int64_t firstPicture = 0, lastPicture = -1;  // indexes of the pictures held
    int64_t droppedPictures = 0;
  };
  Stats GetStats() const;
  // Waits until everything handed in so far is encoded and every write is done.
  void Settle();

 private:
  using Packet = std::shared_ptr<const EncodedPacket>;
  struct Picture {
    std::vector<uint8_t> i420;
    int64_t index = 0;
  };
  struct Job {
    double from = 0, to = 0;
    std::string file;
    Done done;
    double asked = 0;  // steady clock seconds, for the time a write takes
  };

  void Work();
  // Encodes what waits; the worker's (or the caller's) side.
  void Process(std::unique_lock<std::mutex>& lock);
  void EncodePicture(Picture& p, std::vector<EncodedPacket>& out);
  void DrainMix(std::vector<EncodedPacket>& out);
  void Keep(std::vector<EncodedPacket>& out);
  void Trim();
  ClipWriteResult Write(const Job& job, const std::vector<const EncodedPacket*>& packets);
  void Reset();  // drops the ring, the encoder and everything waiting
  double TimeOf(const EncodedPacket& p) const;

  RecorderOptions opt_;
  std::atomic<bool> capturing_{false};

  // The mix: a single-producer, single-consumer ring of stereo frames.
  std::vector<float> mix_;
  std::atomic<size_t> mixWrite_{0}, mixRead_{0};
  std::atomic<bool> mixOpen_{false};  // set once the first picture anchors the sound's clock

  mutable std::mutex mutex_;  // everything below
  std::condition_variable wake_, settled_;
  bool quit_ = false, busy_ = false;
  std::deque<Picture> waiting_;
  std::vector<std::vector<uint8_t>> spare_;  // picture buffers to reuse
  std::deque<Job> jobs_;
  std::vector<std::pair<Done, ClipWriteResult>> finished_;
  std::deque<Packet> video_, audio_;
  size_t bytes_ = 0;
  double start_ = 0;  // world time of picture 0
  bool started_ = false;
  int64_t lastIndex_ = -1;
  int64_t dropped_ = 0;
  uint64_t generation_ = 0;  // bumped by Reset: work begun before it is thrown away

  // The worker's own (touched with mutex_ released, only by the one processing).
  std::unique_ptr<ClipEncoder> encoder_;
  std::string encoderWhy_;
  bool encoderTried_ = false;
  uint64_t encoderGeneration_ = 0;
  int64_t samplesIn_ = 0;  // samples handed to the encoder
  std::vector<float> mixScratch_;

  std::thread worker_;
};

}  // namespace vt::video
