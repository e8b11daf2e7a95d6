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

  // Opens the first face of the chain from contentDir/Fonts; each later face is
  // read when a code point the faces before it lack first asks for it (so Latin
  // text never reads the 5 MB Chinese face). A missing folder or font file logs
  // one error at once, a file that cannot be opened as a font when it is first
  // needed; the set is then empty or lacks that face. Never null.
  static std::shared_ptr<FontSet> Open(const std::string& contentDir, std::vector<FontFace> chain = DefaultFontChain());
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool Empty() const { return faces_.empty(); }
  // Faces of the chain not known to be unusable (a face that fails when first
  // opened leaves the chain; no face after it has been opened by then).
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  const FontFace& Face(int face) const { return faces_[face].desc; }
  const std::string& FamilyName(int face) const;  // opens the face
  bool FaceOpened(int face) const { return face >= 0 && face < FaceCount() && faces_[face].probe; }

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
    std::string path, boldPath;  // read when the face is first needed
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

  const Blob* LoadBlob(const std::string& path) const;  // null if unreadable or empty; not logged
  // Reads and probes faces_[face]; false (logged, and the face dropped from the
  // chain) when it is not a usable font.
  bool OpenFace(int face) const;
  // Whether faces_[face] can be used, opening it first if need be.
  bool Usable(int face) const;

  // Faces are opened from const lookups (Provides, Itemize) when first needed.
  mutable std::vector<std::unique_ptr<Blob>> blobs_;
  mutable std::vector<FaceData> faces_;
  std::map<Key, Entry> cache_;
  std::set<Key> failed_;
  uint64_t useClock_ = 0;
};

}  // namespace vt::ui
