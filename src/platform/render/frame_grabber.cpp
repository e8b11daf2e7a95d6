// Scaled, asynchronous read-backs through pixel buffer objects.
#include "platform/render/frame_grabber.h"

#include <GLES3/gl3.h>

#include "platform/core/log.h"

namespace vt::render {

FrameGrabber::~FrameGrabber() = default;

bool FrameGrabber::Make() {
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w_, h_);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  for (Slot& s : slots_) {
    glGenBuffers(1, &s.pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(w_) * h_ * 4, nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (!complete) {
    Log::Error("clip capture: the GPU cannot make a " + std::to_string(w_) + "x" + std::to_string(h_) + " target");
    Free();
  }
  return complete;
}

void FrameGrabber::Grab(unsigned fbo, int w, int h) {
  armed_ = false;
  if (!fbo_ && !Make()) return;
  Slot& s = slots_[next_];
  if (s.pending) return;  // all three still waiting: this picture is skipped
  // Scaled by the blit; the reads below queue behind it and return at once.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  s.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  s.time = armedTime_;
  s.pending = true;
  next_ = (next_ + 1) % kBuffers;
}

void FrameGrabber::Collect(const Take& take, bool wait) {
  for (int n = 0; n < kBuffers && slots_[oldest_].pending; ++n) {
    Slot& s = slots_[oldest_];
    auto fence = static_cast<GLsync>(s.fence);
    const GLenum state =
        glClientWaitSync(fence, wait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, wait ? GLuint64(1'000'000'000) : GLuint64(0));
    if (state == GL_TIMEOUT_EXPIRED) return;  // not yet: the next frame looks again
    glDeleteSync(fence);
    s.fence = nullptr;
    s.pending = false;
    oldest_ = (oldest_ + 1) % kBuffers;
    if (state == GL_WAIT_FAILED) continue;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
    const void* px = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(w_) * h_ * 4, GL_MAP_READ_BIT);
    if (px && take) take(static_cast<const uint8_t*>(px), s.time);
    if (px) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
}

void FrameGrabber::Free() {
  for (Slot& s : slots_) {
    if (s.fence) glDeleteSync(static_cast<GLsync>(s.fence));
    if (s.pbo) glDeleteBuffers(1, &s.pbo);
    s = {};
  }
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  fbo_ = color_ = 0;
  next_ = oldest_ = 0;
  armed_ = false;
}

}  // namespace vt::render
