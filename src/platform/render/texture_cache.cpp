// Texture uploads of decoded pictures and label pixels, the pictures decoded ahead
// and the release of big pictures left unused.
#include "platform/render/texture_cache.h"

#include <GLES3/gl3.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten/html5_webgl.h>
#else
#include <SDL.h>
#endif

#include <algorithm>
#include <vector>

#include "platform/core/log.h"

namespace vt::render {

namespace {
constexpr int kMaxSide = 16384;
}  // namespace

int TextureCache::MaxPictureSide() {
  GLint gl = 0;
#if defined(__EMSCRIPTEN__)
  if (emscripten_webgl_get_current_context()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl);
#else
  if (SDL_GL_GetCurrentContext()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl);
#endif
  return gl > 0 ? std::min<int>(gl, kMaxPictureSide) : kMaxPictureSide;
}

const TextureCache::Entry* TextureCache::Find(TextureId id) const {
  if (id == 0 || id > entries_.size()) return nullptr;
  const Entry& e = entries_[id - 1];
  return e.gl || e.released ? &e : nullptr;
}

bool TextureCache::Refused(int w, int h, bool hasPixels, const char* what) const {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (maxSide <= 0) maxSide = kMaxSide;
  if (hasPixels && w > 0 && h > 0 && w <= maxSide && h <= maxSide) return false;
  Log::Error(std::string("Renderer: refusing texture ") + what + " of " + std::to_string(w) + "x" + std::to_string(h) +
             (hasPixels ? "" : " with no pixels") + " (limit " + std::to_string(maxSide) + ")");
  return true;
}

bool TextureCache::UploadLevels(Entry& e, const DecodedPicture& d, const char* what) {
  if (Refused(d.w, d.h, d.ok(), what)) return false;
  bool sameSize = e.gl && e.w == d.w && e.h == d.h;
  if (!e.gl) glGenTextures(1, &e.gl);
  glBindTexture(GL_TEXTURE_2D, e.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (size_t l = 0; l < d.levels.size(); ++l) {
    const PictureLevel& lv = d.levels[l];
    const uint8_t* px = d.pixels.data() + lv.offset;
    if (sameSize)  // labels refresh often at one size: keep the storage
      glTexSubImage2D(GL_TEXTURE_2D, GLint(l), 0, 0, lv.w, lv.h, GL_RGBA, GL_UNSIGNED_BYTE, px);
    else
      glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, lv.w, lv.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  }
  e.w = d.w;
  e.h = d.h;
  e.released = false;
  return true;
}

bool TextureCache::Upload(Entry& e, int w, int h, const uint8_t* rgba, const char* what) {
  if (Refused(w, h, rgba != nullptr, what)) return false;
  // The staging lives only for this upload.
  DecodedPicture d;
  PrepareLevels(rgba, w, h, skipLevels_, d);
  return UploadLevels(e, d, what);
}

TextureId TextureCache::Adopt(const std::string& path, DecodedPicture d, bool warn) {
  auto known = byPath_.find(path);
  if (!d.ok()) {
    if (known != byPath_.end()) {
      // A released picture whose file went bad: from now on it draws as nothing.
      if (known->second) entries_[known->second - 1] = {};
      known->second = 0;
      Log::Warning("Renderer: cannot load picture " + path + " again: " + d.error);
      return 0;
    }
    if (!warn) {
      failed_[path] = d.error;
      return 0;
    }
    Log::Warning("Renderer: cannot load picture " + path + ": " + d.error);
    byPath_[path] = 0;
    return 0;
  }
  if (known != byPath_.end() && known->second) {
    Entry& e = entries_[known->second - 1];
    if (!e.released) return known->second;  // loaded meanwhile
    if (!UploadLevels(e, d, path.c_str())) {
      if (e.gl) glDeleteTextures(1, &e.gl);
      e = {};
      known->second = 0;
      return 0;
    }
    e.lastUse = clock_;
    return known->second;
  }
  Entry e;
  e.path = path;
  e.lastUse = clock_;
  if (!UploadLevels(e, d, path.c_str())) {
    if (e.gl) glDeleteTextures(1, &e.gl);
    byPath_[path] = 0;
    return 0;
  }
  entries_.push_back(e);
  TextureId id = TextureId(entries_.size());
  byPath_[path] = id;
  return id;
}

TextureId TextureCache::Load(const std::string& pngPath) {
  if (auto it = byPath_.find(pngPath); it != byPath_.end()) return it->second;
  if (auto f = failed_.find(pngPath); f != failed_.end()) {
    // Failed in the background: reported now, where a plain load would have.
    DecodedPicture d;
    d.error = f->second;
    failed_.erase(f);
    return Adopt(pngPath, std::move(d), true);
  }
  prefetching_.erase(pngPath);
  return Adopt(pngPath, decoder_.Take(pngPath, MaxPictureSide(), skipLevels_), true);
}

void TextureCache::Prefetch(const std::string& pngPath) {
  if (auto it = byPath_.find(pngPath); it != byPath_.end()) {
    Prefetch(it->second);
    return;
  }
  if (failed_.count(pngPath) || prefetching_.count(pngPath)) return;
  decoder_.Request(pngPath, MaxPictureSide(), skipLevels_);
  prefetching_.insert(pngPath);
}

void TextureCache::Prefetch(TextureId id) {
  if (!Find(id)) return;
  Entry* e = &entries_[id - 1];
  if (!e->released) {
    e->lastUse = clock_;  // about to show: kept
    return;
  }
  if (prefetching_.count(e->path)) return;
  decoder_.Request(e->path, MaxPictureSide(), skipLevels_);
  prefetching_.insert(e->path);
}

int TextureCache::UploadPrefetched(size_t byteBudget) {
  if (prefetching_.empty()) return 0;
  decoder_.RunQueued(1);  // without threads, one picture a frame is decoded here
  int n = 0;
  size_t spent = 0;
  for (const std::string& path : decoder_.Finished()) {
    if (n > 0 && spent >= byteBudget) break;
    if (!prefetching_.erase(path)) continue;  // taken by a Load, or not ours
    DecodedPicture d = decoder_.Take(path, 0, 0);
    const size_t bytes = d.pixels.size();
    if (!Adopt(path, std::move(d), false)) continue;  // a failure waits for its Load to be told
    spent += bytes;
    ++n;
  }
  return n;
}

bool TextureCache::Prefetching() const { return !prefetching_.empty(); }

uint32_t TextureCache::Use(TextureId id) {
  if (!Find(id)) return 0;
  Entry& e = entries_[id - 1];
  if (e.released) {
    // Needed for this frame: wait for it, in the background already or not.
    prefetching_.erase(e.path);
    Adopt(e.path, decoder_.Take(e.path, MaxPictureSide(), skipLevels_), true);
  }
  e.lastUse = clock_;
  e.drawn = true;
  return e.gl;
}

int TextureCache::ReleaseIdle(double idleSeconds) {
  int n = 0;
  for (Entry& e : entries_) {
    // Pictures readied ahead and never shown yet are kept for their first show.
    if (!e.gl || e.path.empty() || e.released || !e.drawn || size_t(e.w) * size_t(e.h) < size_t(kReleaseTexels))
      continue;
    if (clock_ - e.lastUse < idleSeconds) continue;
    glDeleteTextures(1, &e.gl);
    e.gl = 0;
    e.released = true;
    ++n;
  }
  return n;
}

bool TextureCache::Released(TextureId id) const {
  const Entry* e = Find(id);
  return e && e->released;
}

TextureId TextureCache::Create(int w, int h, const uint8_t* rgba) {
  Entry e;
  if (!Upload(e, w, h, rgba, "from memory")) {
    if (e.gl) glDeleteTextures(1, &e.gl);
    return 0;
  }
  if (keepCopies_) e.copy.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
  entries_.push_back(std::move(e));
  return TextureId(entries_.size());
}

bool TextureCache::Update(TextureId id, int w, int h, const uint8_t* rgba) {
  if (!Find(id)) {
    Log::Error("Renderer: UpdateTexture on unknown texture " + std::to_string(id));
    return false;
  }
  Entry& e = entries_[id - 1];
  if (!Upload(e, w, h, rgba, ("#" + std::to_string(id)).c_str())) return false;
  if (keepCopies_ && e.path.empty()) e.copy.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
  return true;
}

int TextureCache::Restore() {
  int lost = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.gl && !e.released) continue;  // a free slot
    // The name died with its context; deleting it only gives the name back.
    if (e.gl) glDeleteTextures(1, &e.gl);
    e.gl = 0;
    if (!e.path.empty()) {
      e.released = true;  // its file again when it is next drawn
      continue;
    }
    if (!e.copy.empty() && Upload(e, e.w, e.h, e.copy.data(), "again")) continue;
    ++lost;
    e = {};
  }
  if (lost > 0) Log::Warning("Renderer: " + std::to_string(lost) + " texture(s) from memory could not be made again");
  return lost;
}

void TextureCache::Destroy(TextureId id) {
  if (!Find(id)) return;
  Entry& e = entries_[id - 1];
  if (e.gl) glDeleteTextures(1, &e.gl);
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
  failed_.clear();
  prefetching_.clear();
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
