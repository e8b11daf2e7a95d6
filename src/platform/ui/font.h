// The fonts under content/Fonts, opened per pixel size, and the choice of font
// for each stretch of text: Latin from DejaVu Sans, Chinese from WenQuanYi Micro Hei.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct _TTF_Font;  // SDL_ttf's font; kept opaque so SDL stays out of this header

namespace vt::ui {

// ---------------------------------------------------------------- log
// Log lines of the text code. Levels: 0 info, 1 warning, 2 error.
// With no hook set, lines go to standard error.
using TextLogHook = std::function<void(int level, const std::string& text)>;
void SetTextLogHook(TextLogHook hook);
void LogText(int level, const std::string& text);

// ---------------------------------------------------------------- UTF-8
// UTF-8 <-> code points. Malformed bytes decode to U+FFFD, one per bad byte.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

// ---------------------------------------------------------------- font faces
// One font of a fallback chain, as files under <content>/Fonts.
struct FontFace {
  std::string file;      // e.g. "DejaVuSans.ttf"
  long index = 0;        // face inside a collection (.ttc)
  std::string boldFile;  // empty: embolden `file` synthetically
};

// DejaVu Sans first, then WenQuanYi Micro Hei for what DejaVu lacks.
std::vector<FontFace> DefaultFontChain();

// A stretch of consecutive code points drawn with one face of the chain.
struct FontRun {
  size_t begin = 0, end = 0;  // code point indices, end exclusive
  int face = -1;              // index into the chain
  int missing = 0;            // code points no face has (drawn as boxes by `face`)
};

class FontSet {
 public:
  static constexpr int kMinPx = 1;
  static constexpr int kMaxPx = 512;
  static constexpr size_t kMaxCachedFonts = 32;

  // Reads every face of the chain from contentDir/Fonts. A missing folder or
  // font logs one error; the set is then empty or lacks that face. Never null.
  static std::shared_ptr<FontSet> Open(const std::string& contentDir, std::vector<FontFace> chain = DefaultFontChain());
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool Empty() const { return faces_.empty(); }
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  const FontFace& Face(int face) const { return faces_[face].desc; }
  const std::string& FamilyName(int face) const { return faces_[face].family; }

  bool Provides(int face, char32_t cp, bool bold) const;
  int FaceFor(char32_t cp, bool bold) const;  // first face that has cp, -1 if none

  // Splits text into runs, each taking the first face that has its glyphs.
  // Spaces and combining marks stay in the run before them when its face has them.
  std::vector<FontRun> Itemize(std::u32string_view text, bool bold) const;

  // The face at a pixel size, opened on first use and cached. Null (logged once
  // per face and size) if it cannot be opened. Valid until the next TrimCache().
  _TTF_Font* Get(int face, int px, bool bold, int outlinePx = 0);

  // Closes the least recently used fonts beyond kMaxCachedFonts. Call only
  // when no pointer from Get() is held.
  void TrimCache();
  size_t CachedFonts() const { return cache_.size(); }

 private:
  FontSet() = default;
  struct Blob {
    std::string path;
    std::vector<uint8_t> bytes;
  };
  struct FaceData {
    FontFace desc;
    const Blob* regular = nullptr;
    const Blob* bold = nullptr;  // null: synthetic bold from `regular`
    _TTF_Font* probe = nullptr;
    _TTF_Font* boldProbe = nullptr;
    std::string family;
  };
  struct Key {
    int face, px, outline;
    bool bold;
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    _TTF_Font* font = nullptr;
    uint64_t lastUse = 0;
  };

  const Blob* LoadBlob(const std::string& path);  // null if unreadable or empty; not logged

  std::vector<std::unique_ptr<Blob>> blobs_;
  std::vector<FaceData> faces_;
  std::map<Key, Entry> cache_;
  std::set<Key> failed_;
  uint64_t useClock_ = 0;
};

}  // namespace vt::ui
