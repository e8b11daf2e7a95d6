// Turns the scene into the renderer's draw lists: sprite views, masks, lights
// and the post-processing volume of active objects, seen through the main camera.
#pragma once

#include <memory>

#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace vt {

class GameObject;
class UICollector;

class FrameCollector {
 public:
  FrameCollector();
  ~FrameCollector();
  // Fills `out` (cleared first) from the world's active objects. Textures are
  // loaded on first sight through `renderer` and kept on the components.
  void Collect(render::FrameDraws& out, render::Renderer& renderer);
  // Collect and draw the whole frame, for the window and for shots.
  void RenderFrame(render::Renderer& renderer, int windowPxW, int windowPxH);

 private:
  std::unique_ptr<UICollector> ui_;  // keeps the label textures between frames
  render::FrameDraws frame_;         // reused: no per-frame allocation once warm
};

}  // namespace vt
