// Offscreen pictures for the headless runner.
#include "platform/backend/sdl/sdl_offscreen_shots.h"

#include "platform/core/log.h"

namespace vt {

bool SdlOffscreenShots::Shot(const std::string& file) {
  if (!tried_) {
    tried_ = true;
    ok_ = window_.CreateOffscreen(540, 960) && renderer_.Init();
    if (!ok_) Log::Error("shot: offscreen rendering could not be set up");
  }
  if (!ok_) return false;
  window_.MakeCurrent();
  collector_.RenderFrame(renderer_, 0, 0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!renderer_.ReadPixels(px, w, h)) return false;
  return writer_.Write(file, std::move(px), w, h, true);
}

}  // namespace vt
