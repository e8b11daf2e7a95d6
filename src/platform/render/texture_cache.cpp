// Texture uploads: PNG decoding through SDL2_image (after a look at the header), premultiplication, mipmaps.
#include "platform/render/texture_cache.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/picture_header.h"

namespace vt::render {

namespace {
constexpr int kMaxSide = 16384;

// The next mip level of premultiplied RGBA: each texel the mean of up to 2×2
// (odd edges fold in). Done here rather than by the driver: a software driver
// builds its mipmap code on first use, a long stall in the first frame.
void HalveInto(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst, int& nw, int& nh) {
  nw = std::max(1, w / 2);
  nh = std::max(1, h / 2);
  dst.resize(size_t(nw) * size_t(nh) * 4);
  for (int y = 0; y < nh; ++y) {
    int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < nw; ++x) {
      int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const uint8_t* a = src + (size_t(y0) * w + x0) * 4;
      const uint8_t* b = src + (size_t(y0) * w + x1) * 4;
      const uint8_t* c = src + (size_t(y1) * w + x0) * 4;
      const uint8_t* d = src + (size_t(y1) * w + x1) * 4;
      uint8_t* o = dst.data() + (size_t(y) * nw + x) * 4;
      for (int k = 0; k < 4; ++k) o[k] = uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
}
}  // namespace

int TextureCache::MaxPictureSide() {
  GLint gl = 0;
  if (SDL_GL_GetCurrentContext()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl);
  return gl > 0 ? std::min<int>(gl, kMaxPictureSide) : kMaxPictureSide;
}

const TextureCache::Entry* TextureCache::Find(TextureId id) const {
  if (id == 0 || id > entries_.size()) return nullptr;
  const Entry& e = entries_[id - 1];
  return e.gl ? &e : nullptr;
}

bool TextureCache::Upload(Entry& e, int w, int h, const uint8_t* rgba, const char* what) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (maxSide <= 0) maxSide = kMaxSide;
  if (!rgba || w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
    Log::Error(std::string("Renderer: refusing texture ") + what + " of " + std::to_string(w) + "x" +
               std::to_string(h) + (rgba ? "" : " with no pixels") + " (limit " + std::to_string(maxSide) + ")");
    return false;
  }
  // GL's first row is v = 0, the picture's bottom; premultiplied so filtering never bleeds
  // the colour of transparent texels.
  size_t row = size_t(w) * 4;
  scratch_.resize(row * size_t(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = rgba + row * size_t(h - 1 - y);
    uint8_t* dst = scratch_.data() + row * size_t(y);
    for (int x = 0; x < w; ++x, src += 4, dst += 4) {
      unsigned a = src[3];
      dst[0] = uint8_t((src[0] * a + 127) / 255);
      dst[1] = uint8_t((src[1] * a + 127) / 255);
      dst[2] = uint8_t((src[2] * a + 127) / 255);
      dst[3] = uint8_t(a);
    }
  }
  bool sameSize = e.gl && e.w == w && e.h == h;
  if (!e.gl) glGenTextures(1, &e.gl);
  glBindTexture(GL_TEXTURE_2D, e.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The chain, level by level, from the first level kept.
  std::vector<uint8_t> a, b;
  const uint8_t* level = scratch_.data();
  int lw = w, lh = h;
  auto halve = [&] {
    HalveInto(level, lw, lh, a, lw, lh);
    std::swap(a, b);
    level = b.data();
  };
  for (int skip = 0; skip < skipLevels_ && (lw > 1 || lh > 1); ++skip) halve();
  for (int l = 0;; ++l) {
    if (sameSize)  // labels refresh often at one size: keep the storage
      glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, level);
    else
      glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    if (lw <= 1 && lh <= 1) break;
    halve();
  }
  e.w = w;
  e.h = h;
  // Keep the staging buffer for label-sized uploads only.
  if (scratch_.size() > (size_t(1) << 22)) std::vector<uint8_t>().swap(scratch_);
  return true;
}

TextureId TextureCache::Load(const std::string& pngPath) {
  if (auto it = byPath_.find(pngPath); it != byPath_.end()) return it->second;
  auto refuse = [&](const std::string& why) -> TextureId {
    Log::Warning("Renderer: cannot load picture " + pngPath + ": " + why);
    byPath_[pngPath] = 0;
    return 0;
  };
  // The header first: a file claiming a huge size is refused before the decoder asks
  // for its pixels.
  SDL_RWops* file = SDL_RWFromFile(pngPath.c_str(), "rb");
  if (!file) return refuse(SDL_GetError());
  uint8_t head[PictureHeader::kPngBytes];
  const size_t got = SDL_RWread(file, head, 1, sizeof head);
  const std::string why = PictureHeader::ReadPng(head, got).Check(MaxPictureSide());
  if (!why.empty()) {
    SDL_RWclose(file);
    return refuse(why);
  }
  SDL_RWseek(file, 0, RW_SEEK_SET);
  SDL_Surface* raw = IMG_LoadPNG_RW(file);
  SDL_RWclose(file);
  // Most pictures decode as packed RGBA already: use them as they are, so a
  // full-screen picture is not held three times over while it loads.
  SDL_Surface* rgba = raw;
  if (raw && (raw->format->format != SDL_PIXELFORMAT_RGBA32 || raw->pitch != raw->w * 4)) {
    rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
  }
  if (!rgba) return refuse(IMG_GetError());
  // Surfaces may pad rows; pack them when they do.
  std::vector<uint8_t> packed;
  SDL_LockSurface(rgba);
  const uint8_t* pixels = static_cast<const uint8_t*>(rgba->pixels);
  if (rgba->pitch != rgba->w * 4) {
    packed.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
    for (int y = 0; y < rgba->h; ++y)
      std::memcpy(packed.data() + size_t(y) * size_t(rgba->w) * 4, pixels + size_t(y) * size_t(rgba->pitch),
                  size_t(rgba->w) * 4);
    pixels = packed.data();
  }
  int w = rgba->w, h = rgba->h;

  Entry e;
  bool ok = Upload(e, w, h, pixels, pngPath.c_str());
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  if (!ok) {
    byPath_[pngPath] = 0;
    return 0;
  }
  entries_.push_back(e);
  TextureId id = TextureId(entries_.size());
  byPath_[pngPath] = id;
  return id;
}

TextureId TextureCache::Create(int w, int h, const uint8_t* rgba) {
  Entry e;
  if (!Upload(e, w, h, rgba, "from memory")) {
    if (e.gl) glDeleteTextures(1, &e.gl);
    return 0;
  }
  entries_.push_back(e);
  return TextureId(entries_.size());
}

bool TextureCache::Update(TextureId id, int w, int h, const uint8_t* rgba) {
  if (!Find(id)) {
    Log::Error("Renderer: UpdateTexture on unknown texture " + std::to_string(id));
    return false;
  }
  return Upload(entries_[id - 1], w, h, rgba, ("#" + std::to_string(id)).c_str());
}

void TextureCache::Destroy(TextureId id) {
  if (!Find(id)) return;
  Entry& e = entries_[id - 1];
  glDeleteTextures(1, &e.gl);
  e = {};
  for (auto it = byPath_.begin(); it != byPath_.end();) {
    if (it->second == id)
      it = byPath_.erase(it);
    else
      ++it;
  }
}

void TextureCache::Clear() {
  // Entries stay as empty slots so ids handed out before never come back.
  for (auto& e : entries_) {
    if (e.gl) glDeleteTextures(1, &e.gl);
    e = {};
  }
  byPath_.clear();
}

uint32_t TextureCache::GlName(TextureId id) const {
  const Entry* e = Find(id);
  return e ? e->gl : 0;
}

TexSize TextureCache::Size(TextureId id) const {
  const Entry* e = Find(id);
  return e ? TexSize{e->w, e->h} : TexSize{};
}

int TextureCache::Count() const {
  int n = 0;
  for (auto& e : entries_) n += e.gl != 0;
  return n;
}

}  // namespace vt::render
