// Interface trees to screen quads, with the picture and text-label textures
// the quads need.
#include "platform/ui/ui_collector.h"

#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/on_screen_label.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_walk.h"

namespace vt {

namespace {

class RendererTextures : public UITextures {
 public:
  explicit RendererTextures(render::Renderer& r) : r_(r) {}
  render::TextureId LoadPicture(const std::string& file) override { return r_.LoadTexture(file); }
  render::TextureId Create(int w, int h, const uint8_t* rgba) override { return r_.CreateTexture(w, h, rgba); }
  bool Update(render::TextureId id, int w, int h, const uint8_t* rgba) override {
    return r_.UpdateTexture(id, w, h, rgba);
  }
  void Destroy(render::TextureId id) override { r_.DestroyTexture(id); }
  render::TexSize Size(render::TextureId id) const override { return r_.TextureSize(id); }
  void PrefetchPicture(const std::string& file) override { r_.PrefetchTexture(file); }

 private:
  render::Renderer& r_;
};

uint64_t HandleKey(const Component& c) { return (uint64_t(c.handleIndex()) << 32) | c.handleGen(); }

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Texture coordinates that undo a mirroring scale.
Rect MirrorUv(Vec2 scale) {
  Rect uv{0, 0, 1, 1};
  if (scale.x < 0) uv = {1, uv.y, -1, uv.h};
  if (scale.y < 0) uv = {uv.x, 1, uv.w, -1};
  return uv;
}

std::string StyleKey(const std::string& text, const ui::TextStyle& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%g|%d|%d|%d|%d|%d|", double(s.sizePx), int(s.bold), int(s.align), int(s.wrap),
                s.maxWidthPx, s.outlinePx);
  return buf + text;
}

std::string ColourKey(const ui::TextStyle& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "|%g,%g,%g|%g,%g,%g", double(s.color.r), double(s.color.g), double(s.color.b),
                double(s.outlineColor.r), double(s.outlineColor.g), double(s.outlineColor.b));
  return buf;
}

}  // namespace

UICollector::UICollector(UITextRasterFn raster) : raster_(std::move(raster)) {
  if (!raster_)
    raster_ = [this](const std::string& text, const ui::TextStyle& style, bool rich) {
      if (!fonts_) fonts_ = std::make_unique<ui::TextRaster>(Resources::Root());
      return rich ? fonts_->RenderRich(text, style) : fonts_->Render(text, style);
    };
}

UICollector::~UICollector() = default;

// ---------------------------------------------------------------- textures

render::TextureId UICollector::Picture(const std::string& path, UITextures& t) {
  auto it = pictures_.find(path);
  if (it != pictures_.end()) return it->second;
  render::TextureId id = 0;
  // Resolve reports a refused or missing path; the cache keeps that to one line.
  if (auto file = Resources::Resolve(path, ResourceKind::Picture)) id = t.LoadPicture(*file);
  pictures_[path] = id;
  return id;
}

// A picture not drawn yet, or released since: decoded in the background.
void UICollector::Prefetch(const std::string& path, UITextures& t) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    auto file = Resources::Resolve(path, ResourceKind::Picture, false);
    it = files_.emplace(path, file ? *file : std::string()).first;
  }
  if (!it->second.empty()) t.PrefetchPicture(it->second);
}

bool UICollector::Refresh(Label& l, const std::string& text, const ui::TextStyle& style, bool rich, UITextures& t) {
  Signature sig{style.sizePx,         style.bold,           style.wrap,          rich,          int(style.align),
                style.maxWidthPx,     style.color.r,        style.color.g,       style.color.b, style.outlinePx,
                style.outlineColor.r, style.outlineColor.g, style.outlineColor.b};
  if (l.valid && l.sig == sig && l.text == text) return false;
  l.valid = true;
  l.sig = sig;
  l.text = text;
  ++rasterCalls_;
  ui::RasterText r = raster_(text, style, rich);
  if (r.Empty() || r.rgba.size() < size_t(r.w) * size_t(r.h) * 4) {
    if (l.tex) t.Destroy(l.tex);
    l.tex = 0;
    l.w = l.h = 0;
    return true;
  }
  if (!l.tex || !t.Update(l.tex, r.w, r.h, r.rgba.data())) {
    if (l.tex) t.Destroy(l.tex);
    l.tex = t.Create(r.w, r.h, r.rgba.data());
  }
  l.w = r.w;
  l.h = r.h;
  return true;
}

void UICollector::ReleaseTextures(render::Renderer& renderer) {
  RendererTextures t(renderer);
  ReleaseTextures(t);
}

void UICollector::ReleaseTextures(UITextures& t) {
  for (auto& [k, l] : labels_)
    if (l.tex) t.Destroy(l.tex);
  for (auto& [k, l] : immediate_)
    if (l.tex) t.Destroy(l.tex);
  labels_.clear();
  immediate_.clear();
  pictures_.clear();  // owned by the renderer's cache; only forget them
  files_.clear();
}

// Labels of destroyed Text components, and immediate labels no longer drawn.
void UICollector::Sweep(UITextures& t) {
  const HandleTable* handles = HandleTable::Current();
  for (auto it = labels_.begin(); it != labels_.end();) {
    uint32_t index = uint32_t(it->first >> 32), gen = uint32_t(it->first);
    if (handles && handles->Lookup(index, gen)) {
      ++it;
      continue;
    }
    if (it->second.tex) t.Destroy(it->second.tex);
    it = labels_.erase(it);
  }
  for (auto it = immediate_.begin(); it != immediate_.end();) {
    if (collections_ - it->second.lastUse <= kImmediateKeepCollections) {
      ++it;
      continue;
    }
    if (it->second.tex) t.Destroy(it->second.tex);
    it = immediate_.erase(it);
  }
}

// ---------------------------------------------------------------- drawing

namespace {

// A text block of w × h pixels placed in its rectangle by the anchor.
void PlaceText(render::TextureId tex, int w, int h, TextAnchor anchor, const UIGeometry& g, Color color,
               std::vector<render::UIDraw>& out) {
  if (!tex || color.a <= 0) return;
  Rect lr = g.LocalRect();
  int col = static_cast<int>(HorizontalAlign(anchor));
  int row = VerticalRow(anchor);
  float x = col == 0 ? lr.x : col == 1 ? lr.x + (lr.w - float(w)) * 0.5f : lr.x + lr.w - float(w);
  float y = row == 0 ? lr.y + lr.h - float(h) : row == 1 ? lr.y + (lr.h - float(h)) * 0.5f : lr.y;
  Vec2 a = g.LocalToScreen({x, y});
  Vec2 b = g.LocalToScreen({x + float(w), y + float(h)});
  if (g.scale.x == 1 && g.scale.y == 1) {
    // Whole pixels keep unscaled glyphs sharp.
    a = {std::round(a.x), std::round(a.y)};
    b = {a.x + float(w), a.y + float(h)};
  }
  render::UIDraw d;
  d.tex = tex;
  d.rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  d.uv = MirrorUv(g.scale);
  d.color = color;
  out.push_back(d);
}

ui::TextStyle RasterStyle(float size, bool bold, TextAnchor anchor, bool wrap, float width) {
  ui::TextStyle s;
  s.sizePx = size;
  s.bold = bold;
  s.align = HorizontalAlign(anchor);
  s.wrap = wrap;
  s.maxWidthPx = wrap ? std::max(1, int(std::floor(width))) : 0;
  return s;
}

}  // namespace

void UICollector::DrawText(Text& tx, const UIGeometry& g, float alpha, std::vector<render::UIDraw>& out,
                           UITextures& t) {
  if (tx.text.empty() || !(tx.fontSize > 0)) return;
  ui::TextStyle style = RasterStyle(tx.fontSize, tx.bold, tx.alignment, tx.wrap, g.size.x);
  Color tint = tx.color;
  if (tx.rich()) {
    // Tags carry their own colours: the base colour goes into the raster, only the fade stays outside.
    style.color = {tx.color.r, tx.color.g, tx.color.b, 1};
    tint = {1, 1, 1, tx.color.a};
  } else {
    style.color = Color::White();
  }
  tint.a *= alpha;
  Label& l = labels_[HandleKey(tx)];
  Refresh(l, tx.text, style, tx.rich(), t);
  PlaceText(l.tex, l.w, l.h, tx.alignment, g, tint, out);
}

void UICollector::DrawImmediate(std::vector<render::UIDraw>& out, UITextures& t) {
  for (const OnScreenLabel::Item& item : OnScreenLabel::ThisFrame()) {
    const LabelStyle& s = item.style;
    if (item.text.empty() || !(s.fontSize > 0)) continue;
    ui::TextStyle style = RasterStyle(s.fontSize, s.bold, s.alignment, s.wrap, item.rect.w);
    style.color = Color::White();
    Color tint = s.color;
    if (s.outlinePx > 0) {
      // Two colours in one raster: both go in, only the fade stays outside (keyed apart below).
      style.outlinePx = s.outlinePx;
      style.outlineColor = {s.outlineColor.r, s.outlineColor.g, s.outlineColor.b, 1};
      style.color = {s.color.r, s.color.g, s.color.b, 1};
      tint = {1, 1, 1, s.color.a};
    }
    Label& l = immediate_[StyleKey(item.text, style) + (s.outlinePx > 0 ? ColourKey(style) : std::string())];
    Refresh(l, item.text, style, false, t);
    l.lastUse = collections_;
    UIGeometry g;
    g.origin = {item.rect.x, item.rect.y};
    g.pivot = {0, 0};
    g.size = {item.rect.w, item.rect.h};
    PlaceText(l.tex, l.w, l.h, s.alignment, g, tint, out);
  }
}

void UICollector::Collect(std::vector<render::UIDraw>& out, render::Renderer& renderer,
                          std::vector<render::UIDraw>* behind) {
  RendererTextures t(renderer);
  Collect(out, t, behind);
}

void UICollector::Collect(std::vector<render::UIDraw>& front, UITextures& t, std::vector<render::UIDraw>* behind) {
  ++collections_;
  std::vector<render::UIDraw>* target = &front;
  auto pre = [&](GameObject* o, const UIGeometry& g, int) {
    std::vector<render::UIDraw>& out = *target;
    for (auto& c : o->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c.get())) {
        Rect r = g.ScreenRect();
        Color color = Mul(img->color, img->materialColor);
        color.a *= img->canvasAlpha();
        if (r.w <= 0 || r.h <= 0 || color.a <= 0) {
          if (prefetch && !img->sprite.empty()) Prefetch(img->sprite, t);
          continue;
        }
        render::TextureId tex = img->sprite.empty() ? 0 : Picture(img->sprite, t);
        if (!img->sprite.empty() && !tex) continue;  // unreadable picture: reported once, drawn as nothing
        if (img->preserveAspect && tex) {
          render::TexSize ts = t.Size(tex);
          if (ts.w > 0 && ts.h > 0) {
            float aspect = float(ts.w) / float(ts.h);
            if (r.w / r.h > aspect) {
              float w = r.h * aspect;
              r.x += (r.w - w) * g.pivot.x;
              r.w = w;
            } else {
              float h = r.w / aspect;
              r.y += (r.h - h) * g.pivot.y;
              r.h = h;
            }
          }
        }
        out.push_back({.tex = tex, .rect = r, .uv = MirrorUv(g.scale), .color = color});
      } else if (auto* tx = dynamic_cast<Text*>(c.get())) {
        DrawText(*tx, g, tx->canvasAlpha(), out, t);
      }
    }
  };
  auto post = [](GameObject*, const UIGeometry&, int) {};
  int counter = 0;
  bool split = false;
  for (Canvas* canvas : Canvas::RootCanvasesInOrder()) {
    target = canvas->behindWorld && behind ? behind : &front;
    if (!split && target == &front && canvas->sortingOrder >= splitOrder) {
      split = true;
      splitIndex = front.size();
    }
    ui::Walk(canvas->gameObject(), UIGeometry::Screen(), counter, pre, post);
  }
  if (!split) splitIndex = front.size();
  DrawImmediate(front, t);
  Sweep(t);
}

}  // namespace vt
