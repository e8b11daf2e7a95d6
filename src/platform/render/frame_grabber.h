// The GPU side of the moment recorder: when armed, the scene's picture is
// scaled on the GPU into a small target and read back into one of three
// pixel buffers without waiting; a frame or two later, once the GPU is done
// with it, the buffer is mapped and its pixels handed on.
#pragma once

#include <functional>

#include "platform/render/renderer.h"

namespace vt::render {

class FrameGrabber final : public FrameGrab {
 public:
  // Pixels a picture is scaled to.
  FrameGrabber(int width, int height) : w_(width), h_(height) {}
  ~FrameGrabber() override;  // call Free first while the context is current
  FrameGrabber(const FrameGrabber&) = delete;
  FrameGrabber& operator=(const FrameGrabber&) = delete;

  // The next frame drawn is taken, tagged with `time`.
  void Arm(double time) {
    armed_ = true;
    armedTime_ = time;
  }
  bool Wanted() const override { return armed_; }
  void Grab(unsigned fbo, int w, int h) override;

  // Hands each finished read to `take` (RGBA, rows from the bottom, with its
  // time), oldest first. Without `wait` only those the GPU has finished;
  // with it, every one pending.
  using Take = std::function<void(const uint8_t* rgba, double time)>;
  void Collect(const Take& take, bool wait = false);
  // Frees the GL objects (the context must be current); made again on the next grab.
  void Free();
  bool Holding() const { return fbo_ != 0; }

 private:
  static constexpr int kBuffers = 3;
  struct Slot {
    unsigned pbo = 0;
    void* fence = nullptr;  // GLsync
    double time = 0;
    bool pending = false;
  };
  bool Make();

  int w_, h_;
  bool armed_ = false;
  double armedTime_ = 0;
  unsigned fbo_ = 0, color_ = 0;
  Slot slots_[kBuffers];
  int next_ = 0;    // the slot the next grab reads into
  int oldest_ = 0;  // the slot collected next
};

}  // namespace vt::render
