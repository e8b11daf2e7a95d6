// The GPU renderer: draws a FrameDraws into a design-resolution picture
// (world, masks, lights, post-processing, interface) and fits it to the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/design_size.h"
#include "platform/render/draw_list.h"
#include "platform/render/letterbox.h"
#include "platform/render/texture_cache.h"

namespace vt::render {

// How a renderer starts: Init({.targetWidth = w, .targetHeight = h}).
struct RendererDef {
  int designWidth = kDesignWidth;  // pixels of the picture the scene is laid out on
  int designHeight = kDesignHeight;
  // Pixels the picture is drawn at when smaller than the design size (a small
  // window needs no more); 0 keeps the design size.
  int targetWidth = 0;
  int targetHeight = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current OpenGL ES 3.0 context; false (with one log line) otherwise.
  // Interface quads stay in design pixels; ReadPixels/SavePng give the size
  // the picture is drawn at (the target when one is set).
  bool Init(const RendererDef& def = {});
  // Frees every GL object; call while the context is still current.
  void Shutdown();
  bool Ready() const;

  int DesignWidth() const;
  int DesignHeight() const;

  // Textures. Colours in straight alpha; rows from the top of the picture.
  TextureId LoadTexture(const std::string& pngPath);
  TextureId CreateTexture(int w, int h, const uint8_t* rgba);
  bool UpdateTexture(TextureId id, int w, int h, const uint8_t* rgba);
  void DestroyTexture(TextureId id);
  TexSize TextureSize(TextureId id) const;
  // Pictures ahead of need and the texture budget (see TextureCache).
  void PrefetchTexture(const std::string& pngPath);
  void PrefetchTexture(TextureId id);
  int UploadPrefetched(size_t byteBudget);
  bool PrefetchPending() const;  // background decodes not yet uploaded
  void SetTextureClock(double seconds);
  int ReleaseIdleTextures(double idleSeconds);
  bool TextureReleased(TextureId id) const;

  // Draws one frame. A window size of 0 skips the on-screen copy (offscreen pictures).
  void Render(const FrameDraws& frame, int windowPxW, int windowPxH);

  // The last frame at design resolution, RGBA, rows from the top, opaque.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const;
  bool SavePng(const std::string& path) const;

  // Off: one draw per sprite (for measuring what batching saves).
  void SetBatching(bool on);
  // Levels of detail left out of pictures loaded from now on (see TextureCache).
  void SetSkipLevels(int levels);
  const RenderStats& Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (rows from the top) as a PNG; parent folders are created.
bool WritePng(const std::string& path, const uint8_t* rgba, int w, int h);

}  // namespace vt::render
