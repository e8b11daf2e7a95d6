// Offscreen pictures for the headless runner.
#include "platform/backend/sdl/sdl_offscreen_shots.h"

#include "platform/core/log.h"

namespace vt {

namespace {
constexpr int kDecodeWorkers = 4;
}  // namespace

bool SdlOffscreenShots::Shot(const std::string& file) {
  if (!tried_) {
    tried_ = true;
    ok_ = window_.CreateOffscreen(540, 960) && renderer_.Init();
    if (!ok_) Log::Error("shot: offscreen rendering could not be set up");
    // A shot needs every picture on screen at once, and a run holds them all anyway.
    if (ok_) renderer_.SetDecodeWorkers(kDecodeWorkers);
  }
  if (!ok_) return false;
  window_.MakeCurrent();
  // What shows starts decoding on the workers side by side; the draw takes each as it comes.
  collector_.PrefetchShown(renderer_);
  collector_.RenderFrame(renderer_, 0, 0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!renderer_.ReadPixels(px, w, h)) return false;
  return writer_.Write(file, std::move(px), w, h, true);
}

}  // namespace vt
