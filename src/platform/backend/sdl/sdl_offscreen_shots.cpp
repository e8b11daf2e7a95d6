// Offscreen pictures for the headless runner.
#include "platform/backend/sdl/sdl_offscreen_shots.h"

#include "platform/core/log.h"

namespace vt {

namespace {
constexpr int kDecodeWorkers = 4;
}  // namespace

bool SdlOffscreenShots::Ready() {
  if (!tried_) {
    tried_ = true;
    ok_ = window_.CreateOffscreen(540, 960) && renderer_.Init();
    if (!ok_) Log::Error("shot: offscreen rendering could not be set up");
    // A shot needs every picture on screen at once, and a run holds them all anyway.
    if (ok_) renderer_.SetDecodeWorkers(kDecodeWorkers);
  }
  return ok_;
}

void SdlOffscreenShots::Capture(video::ClipRecorder& recorder, double now) {
  if (!recorder.Capturing()) {
    if (grabber_ && grabber_->Holding()) {
      window_.MakeCurrent();
      grabber_->Free();
    }
    return;
  }
  if (!recorder.FrameDue(now) || !Ready()) return;
  window_.MakeCurrent();
  // Drawn at the clip's size straight away: a quarter of the design size's pixels.
  if (renderer_.DrawWidth() != recorder.Width() || renderer_.DrawHeight() != recorder.Height())
    renderer_.SetDrawSize(recorder.Width(), recorder.Height());
  if (!grabber_) grabber_ = std::make_unique<render::FrameGrabber>(recorder.Width(), recorder.Height());
  grabber_->Arm(now);
  renderer_.SetGrab(grabber_.get());
  collector_.RenderFrame(renderer_, 0, 0);
  renderer_.SetGrab(nullptr);
  // The runner's clock waits for nobody: the picture is read back at once.
  grabber_->Collect([&recorder](const uint8_t* px, double t) { recorder.PushFrame(px, t); }, true);
}

bool SdlOffscreenShots::Shot(const std::string& file) {
  if (!Ready()) return false;
  window_.MakeCurrent();
  // Pictures are always at the design size, whatever clips are drawn at.
  if (renderer_.DrawWidth() != renderer_.DesignWidth()) renderer_.SetDrawSize(0, 0);
  // What shows starts decoding on the workers side by side; the draw takes each as it comes.
  collector_.PrefetchShown(renderer_);
  collector_.RenderFrame(renderer_, 0, 0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!renderer_.ReadPixels(px, w, h)) return false;
  return writer_.Write(file, std::move(px), w, h, true);
}

}  // namespace vt
