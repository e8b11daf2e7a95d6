// Scaled, planar, asynchronous read-backs through pixel buffer objects.
#include "platform/render/frame_grabber.h"

#include <GLES3/gl3.h>

#include "platform/core/log.h"
#include "platform/render/gl_util.h"

namespace vt::render {

namespace {

// A colour texture of `w` x `h` behind a framebuffer of its own; false when incomplete.
bool Target(int w, int h, unsigned& fbo, unsigned& tex) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

FrameGrabber::~FrameGrabber() = default;

bool FrameGrabber::Make() {
  if (w_ <= 0 || h_ <= 0 || w_ % 4 || h_ % 2) {
    Log::Error("clip capture: a " + std::to_string(w_) + "x" + std::to_string(h_) + " picture cannot be packed");
    return false;
  }
  bool ok = Target(w_, h_, scaledFbo_, scaled_) && Target(w_ / 4, h_ * 3 / 2, packedFbo_, packed_);
  program_ = ok ? gl::BuildProgram("fullscreen.vert", "grab_i420.frag") : 0;
  ok = ok && program_ != 0;
  if (ok) {
    srcLoc_ = glGetUniformLocation(program_, "u_src");
    sizeLoc_ = glGetUniformLocation(program_, "u_size");
    glGenVertexArrays(1, &vao_);
    for (Slot& s : slots_) {
      glGenBuffers(1, &s.pbo);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
      glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(Bytes()), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Log::Error("clip capture: the GPU cannot make the capture's targets; no clips this run");
    Free();
  }
  return ok;
}

void FrameGrabber::Grab(unsigned fbo, int w, int h) {
  armed_ = false;
  if (failed_ || (!scaledFbo_ && !(Make() || (failed_ = true, false)))) return;
  Slot& s = slots_[next_];
  if (s.pending) return;  // both still waiting: this picture is skipped
  // Scaled by the blit, packed by one pass; the read below queues behind them and returns at once.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFbo_);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, packedFbo_);
  glViewport(0, 0, w_ / 4, h_ * 3 / 2);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scaled_);
  glBindSampler(0, 0);  // the texture's own linear, clamped filtering
  glUniform1i(srcLoc_, 0);
  glUniform2i(sizeLoc_, w_, h_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w_ / 4, h_ * 3 / 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
    const GLenum state = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? GLuint64(1'000'000'000) : 0);
    if (state == GL_TIMEOUT_EXPIRED) return;  // not yet: the next frame looks again
    glDeleteSync(fence);
    s.fence = nullptr;
    s.pending = false;
    oldest_ = (oldest_ + 1) % kBuffers;
    if (state == GL_WAIT_FAILED) continue;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo);
    const void* bytes = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(Bytes()), GL_MAP_READ_BIT);
    if (bytes && take) take(static_cast<const uint8_t*>(bytes), s.time);
    if (bytes) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
}

void FrameGrabber::Free() {
  for (Slot& s : slots_) {
    if (s.fence) glDeleteSync(static_cast<GLsync>(s.fence));
    if (s.pbo) glDeleteBuffers(1, &s.pbo);
    s = {};
  }
  for (unsigned* f : {&scaledFbo_, &packedFbo_})
    if (*f) glDeleteFramebuffers(1, f), *f = 0;
  for (unsigned* t : {&scaled_, &packed_})
    if (*t) glDeleteTextures(1, t), *t = 0;
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  program_ = vao_ = 0;
  next_ = oldest_ = 0;
  armed_ = false;
}

}  // namespace vt::render
