// Scene → draw lists.
#include "platform/scene_draw/frame_collector.h"

#include <algorithm>
#include <fstream>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/design_size.h"
#include "platform/render/light_2d.h"
#include "platform/render/picture_header.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_mask.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_collector.h"
#include "platform/video/video_player.h"

namespace vt {

namespace {

// Loads the picture behind `path` once per change of path.
template <class C>
void EnsureTexture(C& c, render::Renderer& r) {
  // Compares the wanted path with the last one tried. That path is noted before loading, so a
  // picture that cannot be found is tried and reported once, not every frame; `texture` then stays
  // 0 until the path changes.
  if (c.loadedSprite == c.sprite) return;
  c.loadedSprite = c.sprite;
  c.texture = 0;
  c.texW = c.texH = 0;
  if (c.sprite.empty()) return;
  auto file = Resources::Resolve(c.sprite, ResourceKind::Picture);
  if (!file) return;
  c.texture = r.LoadTexture(*file);
  auto sz = r.TextureSize(c.texture);
  c.texW = sz.w;
  c.texH = sz.h;
}

// Nothing of the sprite shows (the renderer would skip it): its picture can wait.
bool Unseen(const SpriteRenderer& sr) {
  // Either alpha at zero hides the sprite, since the two are multiplied: 0.5 * 0 = 0.
  return sr.color.a * sr.material.baseColor.a <= 0 || sr.material.pixelateFade >= 1;
}

// World corners bl, br, tr, tl of a picture centred on the object.
void Corners(const Transform& t, Vec2 size, Vec2 out[4]) {
  // A size of 2 by 1 gives local corners at ±1 and ±0.5, which then go through the object's
  // transform.
  float hw = size.x * 0.5f, hh = size.y * 0.5f;
  const Vec3 local[4] = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
  for (int i = 0; i < 4; ++i) out[i] = t.TransformPoint(local[i]).xy();
}

Vec2 SizeOf(Vec2 override, int texW, int texH) {
  // The override counts only when both sides are positive: {3, 0} falls back to the picture's own
  // size.
  if (override.x > 0 && override.y > 0) return override;
  return {texW / kPixelsPerUnit, texH / kPixelsPerUnit};
}

}  // namespace

void FrameCollector::Prefetch(const std::string& sprite, render::TextureId loaded, render::Renderer& r) {
  // A picture that already has a texture is handed over by its id each time and is not noted in
  // `asked_`.
  if (loaded) {
    r.PrefetchTexture(loaded);  // nothing unless it was released
    return;
  }
  // The insert both tests and marks, so each path is asked for once even if no file is found.
  // Empty paths are turned away before they can be marked.
  if (sprite.empty() || !asked_.insert(sprite).second) return;
  if (auto file = Resources::Resolve(sprite, ResourceKind::Picture, false)) r.PrefetchTexture(*file);
}

// Adds the draws of an object, then of its children, so the lists follow tree order. An inactive
// object ends the walk for its whole subtree.
void FrameCollector::Walk(GameObject* o, render::FrameDraws& out, render::Renderer& r) {
  if (!o->activeInHierarchy()) return;
  for (auto& up : o->components()) {
    Component* c = up.get();
    if (c->destroyed() || !c->enabled()) continue;
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
      // A hidden sprite makes no draw. If its path has changed since the last load, its texture is
      // still the old picture's, so 0 is passed and the new path is asked for instead.
      if (Unseen(*sr)) {
        // About to show, most likely: ready it in the background.
        if (prefetch_) Prefetch(sr->sprite, sr->loadedSprite == sr->sprite ? sr->texture : 0, r);
        continue;
      }
      // A new picture (a card turned, a form's first show): with the background
      // decoder at hand, every new picture of the frame is asked for first and
      // waited for together after the walk, its draw kept in its place meanwhile.
      const bool later = prefetch_ && sr->loadedSprite != sr->sprite && !sr->sprite.empty();
      if (later) {
        if (auto file = Resources::Resolve(sr->sprite, ResourceKind::Picture, false)) r.PrefetchTexture(*file);
        // The index is that of the draw pushed below, and nothing in between may skip that push.
        // An index is kept, not a pointer, because `out.sprites` can move its contents as it
        // grows.
        pending_.push_back({sr, o, out.sprites.size()});
      } else {
        EnsureTexture(*sr, r);
        if (!sr->texture) continue;
      }
      render::SpriteDraw d;
      // For a postponed sprite this is still the old texture and the corners are left unset.
      // LoadPending must replace both before the list is rendered.
      d.tex = sr->texture;
      if (!later) Corners(o->transform(), SizeOf(sr->size, sr->texW, sr->texH), d.corners);
      d.uv = {0, 0, 1, 1};
      // A flip starts at the far edge and runs backwards: x = 1 with width -1 goes from 1 to 0.
      // With both flips the result is {1, 1, -1, -1}.
      if (sr->flipX) d.uv = {1, d.uv.y, -1, d.uv.h};
      if (sr->flipY) d.uv = {d.uv.x, 1, d.uv.w, -1};
      d.color = sr->color;
      d.mat = sr->material;
      d.sortingLayer = sr->sortingLayer;
      d.sortingOrder = sr->sortingOrder;
      d.depth = o->transform().position().z;
      d.mask = sr->maskInteraction;
      out.sprites.push_back(d);
    } else if (auto* m = dynamic_cast<SpriteMask*>(c)) {
      // Masks are loaded on the spot, even with prefetching on.
      EnsureTexture(*m, r);
      if (!m->texture) continue;
      render::MaskDraw d;
      d.tex = m->texture;
      Corners(o->transform(), SizeOf(m->size, m->texW, m->texH), d.corners);
      d.alphaCutoff = m->alphaCutoff;
      out.masks.push_back(d);
    } else if (auto* l = dynamic_cast<Light2D*>(c)) {
      Vec3 s = o->transform().lossyScale();
      // The light stays a circle, so the larger of the two scales is used: radius 2 at scale (1,
      // 3) becomes 6.
      out.lights.push_back({o->transform().position().xy(), l->radius * std::max(s.x, s.y), l->color, l->intensity});
    } else if (auto* vp = dynamic_cast<VideoPlayer*>(c)) {
      const video::VideoFrame* f = vp->currentFrame();
      const video::ClipInfo* info = vp->info();
      if (!f || !info || !vp->targetCamera) continue;
      // Index and generation share one 64-bit key, the generation in the upper half: index 5 with
      // generation 2 gives 2 * 2^32 + 5. `planes` points into the player's frame and is no copy,
      // so that frame must last until the draws have been used.
      out.videos.push_back({.source = vp->handleIndex() | (uint64_t(vp->handleGen()) << 32),
                            .serial = vp->frameSerial(),
                            .w = f->w,
                            .h = f->h,
                            .planes = f->data.data(),
                            .fullRange = info->fullRange,
                            .bt709 = info->bt709,
                            .coverCanvasesBelow = vp->coverCanvasesBelow});
    } else if (auto* v = dynamic_cast<PostVolume*>(c)) {
      // With several volumes the last one in tree order sets every value; they are not blended.
      out.post.enabled = true;
      out.post.contrast = v->contrast;
      out.post.bloom = v->bloomEnabled;
      out.post.bloomThreshold = v->bloomThreshold;
      out.post.bloomIntensity = v->bloomIntensity;
    }
  }
  for (GameObject* ch : o->children()) Walk(ch, out, r);
}

namespace {

// Pictures of objects in the tree in tree order: every object's, or (`shown`) those
// of active objects that look visible.
void ScenePictures(GameObject* o, bool shown, std::vector<std::string>& out) {
  // The list may hold empty paths and repeats; callers sort these out with `asked_`. Without
  // `shown`, inactive objects and disabled components count too, so their pictures can be readied
  // before they appear.
  if (shown && !o->activeInHierarchy()) return;
  for (auto& up : o->components()) {
    Component* c = up.get();
    if (c->destroyed() || (shown && !c->enabled())) continue;
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
      if (!shown || !Unseen(*sr)) out.push_back(sr->sprite);
    } else if (auto* m = dynamic_cast<SpriteMask*>(c)) {
      out.push_back(m->sprite);
    } else if (auto* img = dynamic_cast<Image*>(c)) {
      if (!shown || img->color.a * img->materialColor.a > 0) out.push_back(img->sprite);
    }
  }
  for (GameObject* ch : o->children()) ScenePictures(ch, shown, out);
}

// Number of texels by the PNG header alone, without decoding the picture; -1 when the header has
// an error.
int64_t Texels(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  uint8_t head[render::PictureHeader::kPngBytes] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // Only the bytes really read are passed on, so a file shorter than the header is not taken for a
  // full one.
  render::PictureHeader h = render::PictureHeader::ReadPng(head, size_t(in.gcount()));
  // Widened before multiplying: 65536 * 65536 would not fit in 32 bits.
  return h.error.empty() ? int64_t(h.w) * h.h : -1;
}

}  // namespace

// Second half of Walk's postponed sprites: loads each picture and fills in the texture and
// corners, which need its size. It has to run in the same Collect, while the stored pointers and
// indices still fit the tree and the list.
void FrameCollector::LoadPending(render::FrameDraws& out, render::Renderer& r) {
  for (const Pending& p : pending_) {
    SpriteRenderer& sr = *p.sprite;
    EnsureTexture(sr, r);
    render::SpriteDraw& d = out.sprites[p.draw];
    d.tex = sr.texture;  // 0 for a picture that cannot be read: the renderer skips it
    Corners(p.object->transform(), SizeOf(sr.size, sr.texW, sr.texH), d.corners);
  }
  pending_.clear();
}

// The UI collector keeps its own switch, so both are set together.
void FrameCollector::SetPrefetch(bool on) {
  prefetch_ = on;
  ui_->prefetch = on;
}

int FrameCollector::PrefetchShown(render::Renderer& renderer) {
  std::vector<std::string> sprites;
  ScenePictures(World::Get().root(), true, sprites);
  int n = 0;
  for (const std::string& s : sprites) {
    // Marked before the file is looked for, so a missing picture is not looked for again by later
    // calls.
    if (s.empty() || !asked_.insert(s).second) continue;
    if (auto file = Resources::Resolve(s, ResourceKind::Picture, false)) {
      renderer.PrefetchTexture(*file);
      ++n;
    }
  }
  return n;
}

int FrameCollector::PrefetchScene(render::Renderer& renderer, int64_t texelLimit) {
  std::vector<std::string> sprites;
  ScenePictures(World::Get().root(), false, sprites);
  int n = 0;
  for (const std::string& s : sprites) {
    // Only tested here and marked further down, once the picture has passed. One that is missing,
    // faulty or too big is looked at again next time and can still be asked for by the other
    // prefetch methods.
    if (s.empty() || asked_.count(s)) continue;
    auto file = Resources::Resolve(s, ResourceKind::Picture, false);
    if (!file) continue;
    int64_t texels = Texels(*file);
    // The limit itself is already too big: a picture of exactly `texelLimit` texels is left out.
    if (texels < 0 || texels >= texelLimit) continue;  // bad files are reported where they are drawn
    asked_.insert(s);
    renderer.PrefetchTexture(*file);
    ++n;
  }
  return n;
}

FrameCollector::FrameCollector() : ui_(std::make_unique<UICollector>()) {}
FrameCollector::~FrameCollector() = default;

// Refills `out` for one frame. The lists are emptied first because the walk only appends, and
// `post` is reset so that a volume that has gone no longer counts.
void FrameCollector::Collect(render::FrameDraws& out, render::Renderer& renderer) {
  out.sprites.clear();
  out.masks.clear();
  out.lights.clear();
  out.ui.clear();
  out.videos.clear();
  out.uiBehind.clear();
  out.post = {};
  // Without a main camera `out.camera` keeps the values it had.
  if (Camera* cam = Camera::main.get()) {
    out.camera.center = cam->transform().position().xy();
    out.camera.orthoSize = cam->orthographicSize;
    out.camera.clear = cam->backgroundColor;
  }
  Walk(World::Get().root(), out, renderer);
  // Must follow the complete walk, so that every new picture has been asked for before the first
  // one is waited for.
  LoadPending(out, renderer);
  ui_->splitOrder = INT32_MAX;
  // The lowest order among the videos decides: 10 and 4 give 4. Without a video it stays at
  // INT32_MAX.
  for (const auto& v : out.videos) ui_->splitOrder = std::min(ui_->splitOrder, v.coverCanvasesBelow);
  ui_->Collect(out.ui, renderer, &out.uiBehind);
  // `splitIndex` is read only after the UI has been collected with the split order set above.
  out.uiUnderVideo = out.videos.empty() ? 0 : ui_->splitIndex;
}

void FrameCollector::RenderFrame(render::Renderer& renderer, int windowPxW, int windowPxH) {
  // `frame_` is kept between frames, so its lists can reuse their memory.
  Collect(frame_, renderer);
  renderer.Render(frame_, windowPxW, windowPxH);
}

namespace {
// Pictures decoded ahead go up at most this many bytes a frame.
constexpr size_t kUploadBytesPerFrame = size_t(4) << 20;
// Frames between looks for pictures of objects made since the last look.
constexpr uint64_t kSceneLookFrames = 30;
// Big pictures not drawn for this long give their texture memory back.
constexpr double kIdleTextureSeconds = 10.0;
}  // namespace

// Meant to be called once a frame with a rising number: the first call with `frame` 1 is what
// turns prefetching on.
void FrameCollector::ReadyPictures(render::Renderer& renderer, uint64_t frame, double seconds) {
  if (frame == 1) SetPrefetch(true);
  // Looks at frames 1, 30, 60 and so on. The test for > 1 keeps frame 0 out, which would also
  // divide evenly.
  if (frame == 1 || (frame > 1 && frame % kSceneLookFrames == 0))
    PrefetchScene(renderer, int64_t(kDesignWidth) * kDesignHeight);
  renderer.SetTextureClock(seconds);
  renderer.UploadPrefetched(kUploadBytesPerFrame);
  // Runs at frames 59, 119 and so on, which are never frames that look through the scene. The
  // clock has been set by then.
  if (frame % 60 == 59) renderer.ReleaseIdleTextures(kIdleTextureSeconds);
}

}  // namespace vt
