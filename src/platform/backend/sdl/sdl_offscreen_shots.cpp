// Offscreen pictures for the headless runner.
#include "platform/backend/sdl/sdl_offscreen_shots.h"

#include <filesystem>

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
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  return renderer_.SavePng(file);
}

}  // namespace vt
