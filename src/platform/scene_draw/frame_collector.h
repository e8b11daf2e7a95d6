// Turns the scene into the renderer's draw lists: sprite views, masks, lights
// and the post-processing volume of active objects, seen through the main camera.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace vt {

class GameObject;
class SpriteRenderer;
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

  // On: pictures of objects that are active but fully transparent (or dissolved)
  // are decoded in the background, and released ones brought back, before they show.
  // Off (the headless runner): every picture loads when it first shows, as it draws.
  void SetPrefetch(bool on);
  // Asks for the background decode of the pictures the scene shows now, so they
  // decode while the first frame runs. Returns how many were asked for.
  int PrefetchShown(render::Renderer& renderer);
  // Asks for the background decode of the pictures of every object in the scene,
  // inactive ones too, of fewer than `texelLimit` texels (full-screen pictures of hidden
  // panels wait for their panel). Returns how many were asked for.
  int PrefetchScene(render::Renderer& renderer, int64_t texelLimit);
  // A window's care of its pictures before drawing frame `frame` (0 the first),
  // `seconds` into the run: pictures decoded ahead go up within a frame's
  // budget, big ones left unused give their memory back, and once the first
  // frame is on screen what is hidden is readied in the background, so its
  // first show costs no frame; objects made later (a summoned rider, say) are
  // looked over twice a second, so theirs are ready before they show.
  void ReadyPictures(render::Renderer& renderer, uint64_t frame, double seconds);

 private:
  void Walk(GameObject* o, render::FrameDraws& out, render::Renderer& r);
  void Prefetch(const std::string& sprite, render::TextureId loaded, render::Renderer& r);
  void LoadPending(render::FrameDraws& out, render::Renderer& r);

  // Sprites showing a new picture this frame, their draws held in place while
  // every such picture decodes side by side (when prefetching).
  struct Pending {
    SpriteRenderer* sprite;
    GameObject* object;
    size_t draw;  // index in FrameDraws::sprites
  };
  std::vector<Pending> pending_;
  std::unique_ptr<UICollector> ui_;  // keeps the label textures between frames
  render::FrameDraws frame_;         // reused: no per-frame allocation once warm
  bool prefetch_ = false;
  std::unordered_set<std::string> asked_;  // sprite paths prefetched once
};

}  // namespace vt
