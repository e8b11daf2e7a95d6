// GPU textures by id: pictures loaded from PNG files (cached by path) and
// textures filled from memory (text labels). Stored premultiplied, mipmapped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"

namespace vt::render {

struct TexSize {
  int w = 0, h = 0;
};

// Needs a current GL context for every call that creates, changes or frees.
class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache() = default;  // GL names are freed by Clear(), while the context lives

  // Same id for the same path; 0 and one warning (per path) when it cannot be read, is
  // not a PNG, or its header gives a side longer than MaxPictureSide().
  TextureId Load(const std::string& pngPath);
  // rgba: w*h*4 bytes, straight alpha, rows from the top. 0 on bad input.
  TextureId Create(int w, int h, const uint8_t* rgba);
  // Replaces the pixels (the size may change). False for an unknown id or bad input.
  bool Update(TextureId id, int w, int h, const uint8_t* rgba);
  void Destroy(TextureId id);
  void Clear();

  // The longest side a picture file may have: the GL limit when a context is current,
  // never more than kMaxPictureSide. While it is decoded and uploaded a picture costs
  // 14 to 18 bytes a texel (230 MB at 4096 a side, more than 1 GB at 8192), and twice
  // the design height is more than a sprite ever shows.
  static constexpr int kMaxPictureSide = 4096;
  static int MaxPictureSide();

  uint32_t GlName(TextureId id) const;  // 0 for none or unknown
  TexSize Size(TextureId id) const;
  int Count() const;  // live textures

  // Levels of detail left out of pictures loaded from now on: 1 when the
  // picture is never drawn larger than half its size (a small window), so its
  // top level would never be sampled. Sizes still report the picture's own.
  void SetSkipLevels(int n) { skipLevels_ = n < 0 ? 0 : n > 2 ? 2 : n; }

 private:
  struct Entry {
    uint32_t gl = 0;
    int w = 0, h = 0;
  };
  bool Upload(Entry& e, int w, int h, const uint8_t* rgba, const char* what);
  const Entry* Find(TextureId id) const;

  std::vector<Entry> entries_;                         // id - 1; ids are never reused, so a stale id finds nothing
  std::unordered_map<std::string, TextureId> byPath_;  // 0 remembers a failed path
  std::vector<uint8_t> scratch_;
  int skipLevels_ = 0;
};

}  // namespace vt::render
