// Turns the interface trees into the frame's screen quads: canvases back to
// front, each tree in hierarchy order, immediate labels last. Pictures come
// from the renderer's texture cache; text labels are rasterised into textures
// that are kept until their text or style changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/texture_cache.h"
#include "platform/ui/text_raster.h"

namespace vt {

namespace render {
class Renderer;
}

class Text;
struct UIGeometry;

// The texture side of the collector: the renderer in the program, a recorder in tests.
class UITextures {
 public:
  virtual ~UITextures() = default;
  virtual render::TextureId LoadPicture(const std::string& file) = 0;  // 0 when unreadable
  virtual render::TextureId Create(int w, int h, const uint8_t* rgba) = 0;
  virtual bool Update(render::TextureId id, int w, int h, const uint8_t* rgba) = 0;
  virtual void Destroy(render::TextureId id) = 0;
  virtual render::TexSize Size(render::TextureId id) const = 0;
  // Readies a picture in the background (see TextureCache::Prefetch); nothing by default.
  virtual void PrefetchPicture(const std::string& /*file*/) {}
};

// Text to pixels. `rich` reads the raster's tags.
using UITextRasterFn = std::function<ui::RasterText(const std::string& text, const ui::TextStyle& style, bool rich)>;

class UICollector {
 public:
  // Without a raster function the fonts under <content>/Fonts are opened on first use.
  explicit UICollector(UITextRasterFn raster = nullptr);
  ~UICollector();
  UICollector(const UICollector&) = delete;
  UICollector& operator=(const UICollector&) = delete;

  // Appends this frame's interface quads in draw order.
  // Canvases drawn behind the world go to `behind` when given, else to `out` in order.
  void Collect(std::vector<render::UIDraw>& out, render::Renderer& renderer,
               std::vector<render::UIDraw>* behind = nullptr);
  void Collect(std::vector<render::UIDraw>& out, UITextures& textures, std::vector<render::UIDraw>* behind = nullptr);
  // Where the last Collect's quads from canvases at or above this sorting order
  // begin (the immediate labels count as above): splitIndex.
  int splitOrder = INT32_MAX;
  size_t splitIndex = 0;
  // On: pictures of images that are fully transparent are readied in the background.
  bool prefetch = false;

  // Frees every texture the collector made (labels); call while they can still be freed.
  void ReleaseTextures(render::Renderer& renderer);
  void ReleaseTextures(UITextures& textures);

  int rasterCalls() const { return rasterCalls_; }
  size_t labelTextures() const { return labels_.size() + immediate_.size(); }

  // Immediate labels not drawn for this many collections lose their texture.
  static constexpr uint64_t kImmediateKeepCollections = 120;

 private:
  // Every input of the raster besides the text.
  struct Signature {
    float sizePx = 0;
    bool bold = false, wrap = false, rich = false;
    int align = 0, maxWidthPx = 0;
    float r = 0, g = 0, b = 0;
    int outlinePx = 0;
    float outlineR = 0, outlineG = 0, outlineB = 0;
    bool operator==(const Signature&) const = default;
  };
  struct Label {
    bool valid = false;
    std::string text;
    Signature sig;
    render::TextureId tex = 0;
    int w = 0, h = 0;
    uint64_t lastUse = 0;
  };
  render::TextureId Picture(const std::string& path, UITextures& t);
  void Prefetch(const std::string& path, UITextures& t);
  // Re-rasterises only when the text or the signature differs from what the label holds.
  bool Refresh(Label& l, const std::string& text, const ui::TextStyle& style, bool rich, UITextures& t);
  void DrawText(Text& text, const UIGeometry& g, float alpha, std::vector<render::UIDraw>& out, UITextures& t);
  void DrawImmediate(std::vector<render::UIDraw>& out, UITextures& t);
  void Sweep(UITextures& t);

  UITextRasterFn raster_;
  std::unique_ptr<ui::TextRaster> fonts_;                        // the default raster, opened lazily
  std::unordered_map<std::string, render::TextureId> pictures_;  // resource path -> texture (0: unreadable)
  std::unordered_map<std::string, std::string> files_;           // resource path -> file, for prefetching
  std::unordered_map<uint64_t, Label> labels_;                   // by the Text's handle
  std::unordered_map<std::string, Label> immediate_;             // by text and style
  uint64_t collections_ = 0;
  int rasterCalls_ = 0;
};

}  // namespace vt
