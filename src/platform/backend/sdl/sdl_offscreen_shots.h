// Pictures for the headless runner's `shot`: a hidden GL window on SDL's
// offscreen driver and a renderer, made on the first shot only, so runs
// without pictures start fast.
#pragma once

#include <string>

#include "platform/backend/sdl/sdl_window.h"
#include "platform/render/renderer.h"
#include "platform/scene_draw/frame_collector.h"

namespace vt {

class SdlOffscreenShots {
 public:
  // Draws the current world and writes it as a PNG (parent folders made).
  // False, with one log line the first time, when offscreen GL cannot start.
  bool Shot(const std::string& file);

 private:
  SdlWindow window_;
  render::Renderer renderer_;
  FrameCollector collector_;
  bool tried_ = false, ok_ = false;
};

}  // namespace vt
