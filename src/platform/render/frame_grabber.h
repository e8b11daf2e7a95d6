// The GPU side of the moment recorder: when armed, the scene's picture is
// scaled on the GPU into a small target, turned there into the encoder's
// planar 4:2:0 bytes (a quarter of RGBA's size) and read back into one of two
// pixel buffers without waiting; a frame later, once the GPU is done with it,
// the buffer is mapped and its bytes handed on.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/render/renderer.h"

namespace vt::render {

class FrameGrabber final : public FrameGrab {
 public:
  // Pixels a picture is scaled to: even, the width a multiple of 4.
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

  // Hands each finished read to `take` (planes Y, U, V of the picture, top row
  // first, w x h then w/2 x h/2 twice, with its time), oldest first. Without
  // `wait` only those the GPU has finished; with it, every one pending.
  using Take = std::function<void(const uint8_t* i420, double time)>;
  void Collect(const Take& take, bool wait = false);
  // Frees the GL objects (the context must be current); made again on the next grab.
  void Free();
  bool Holding() const { return scaledFbo_ != 0; }
  size_t Bytes() const { return size_t(w_) * size_t(h_) * 3 / 2; }

 private:
  // Two: one the GPU fills while the other, a frame older, is read.
  static constexpr int kBuffers = 2;
  struct Slot {
    unsigned pbo = 0;
    void* fence = nullptr;  // GLsync
    double time = 0;
    bool pending = false;
  };
  bool Make();

  int w_, h_;
  bool armed_ = false, failed_ = false;
  double armedTime_ = 0;
  unsigned scaledFbo_ = 0, scaled_ = 0;  // the picture at w x h, RGBA
  unsigned packedFbo_ = 0, packed_ = 0;  // its planes, four bytes a texel: w/4 x h*3/2
  unsigned program_ = 0, vao_ = 0;
  int srcLoc_ = -1, sizeLoc_ = -1;
  Slot slots_[kBuffers];
  int next_ = 0;    // the slot the next grab reads into
  int oldest_ = 0;  // the slot collected next
};

}  // namespace vt::render
