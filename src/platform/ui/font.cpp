// Font files, the per-size cache and run-by-run font fallback.
#include "platform/ui/font.h"

#ifdef __EMSCRIPTEN__
#include "platform/backend/web/web_ttf.h"  // the same calls on stb_truetype
#else
#include <SDL.h>
#include <SDL_ttf.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vt::ui {

// ---------------------------------------------------------------- Log

namespace {
// Splits text into runs by font face and hands out opened fonts per pixel size. Open lists the
// faces whose files exist and opens the first; later ones go through Usable, which calls OpenFace
// on demand and may erase the face, shifting the indices after it. Itemize picks a face index for
// each run, Get turns an index, size, weight and outline into a cached font, and TrimCache closes
// surplus fonts between uses. Blobs hold the bytes that open fonts keep reading, so they must
// outlive those fonts.
TextLogHook& Hook() {
  static TextLogHook hook;
  return hook;
}
}  // namespace

void SetTextLogHook(TextLogHook hook) { Hook() = std::move(hook); }

void LogText(int level, const std::string& text) {
  if (Hook()) {
    Hook()(level, text);
    return;
  }
  static const char* kNames[] = {"info", "warning", "error"};
  // Out-of-range levels are clamped to stay inside kNames: -1 prints as info, 7 as error.
  std::fprintf(stderr, "[%s] %s\n", kNames[std::clamp(level, 0, 2)], text.c_str());
}

// ---------------------------------------------------------------- UTF-8

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are as bad as broken bytes.
    static constexpr char32_t kMinForLen[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMinForLen[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the bad lead byte is skipped, so good text right after it survives: E4 41 gives
      // U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Replacing values UTF-8 cannot carry keeps the output well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// ---------------------------------------------------------------- Font set

namespace {

bool EnsureTtf() {
  if (TTF_WasInit() > 0) return true;
  if (TTF_Init() != 0) {
    LogText(2, std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
    return false;
  }
  return true;
}

TTF_Font* OpenFromBytes(const std::vector<uint8_t>& bytes, int px, long index) {
  // The stream reads the bytes in place, so the vector must stay alive and unresized until the
  // font is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  return TTF_OpenFontIndexRW(rw, 1, px, index);  // closes rw itself, on failure too
}

// Characters that belong with whatever comes before them.
bool Attaches(char32_t cp) {
  return cp == ' ' || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200D) || (cp >= 0x0300 && cp <= 0x036F) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x00A0;
}

// Probe fonts only answer which glyphs and family a face has, so one fixed size serves; fonts for
// drawing come from Get.
constexpr int kProbePx = 16;

}  // namespace

std::vector<FontFace> DefaultFontChain() {
  return {
      {.file = "DejaVuSans.ttf", .index = 0, .boldFile = "DejaVuSans-Bold.ttf"},
      {.file = "wqy-microhei.ttc", .index = 0, .boldFile = ""},
  };
}

std::shared_ptr<FontSet> FontSet::Open(const std::string& contentDir, std::vector<FontFace> chain) {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<FontSet> set(new FontSet());
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(contentDir) / "Fonts";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    LogText(2, "text: font folder not found: " + dir.string());
    return set;
  }
  if (!EnsureTtf()) return set;

  for (FontFace& desc : chain) {
    FaceData face;
    face.path = (dir / desc.file).string();
    if (!fs::is_regular_file(face.path, ec)) {
      LogText(2, "text: cannot read font " + face.path);
      continue;
    }
    if (!desc.boldFile.empty()) face.boldPath = (dir / desc.boldFile).string();
    // Moving desc has to wait until both of its file names have been turned into paths.
    face.desc = std::move(desc);
    set->faces_.push_back(std::move(face));
  }
  // The first face serves most text: it opens now, and a broken one gives way to the next.
  while (!set->faces_.empty() && !set->OpenFace(0)) {}
  return set;
}

// Needs an index in range. On failure the erase moves later faces down by one, so callers must
// check FaceCount() again and drop references into faces_.
bool FontSet::OpenFace(int index) const {
  FaceData& face = faces_[index];
  const Blob* regular = LoadBlob(face.path);
  TTF_Font* probe = regular ? OpenFromBytes(regular->bytes, kProbePx, face.desc.index) : nullptr;
  if (!probe) {
    if (!regular)
      LogText(2, "text: cannot read font " + face.path);
    else
      LogText(2, "text: cannot open font " + regular->path + " (face " + std::to_string(face.desc.index) +
                     "): " + TTF_GetError());
    faces_.erase(faces_.begin() + index);
    const bool shared =
        std::any_of(faces_.begin(), faces_.end(), [&](const FaceData& f) { return f.regular == regular; });
    if (!shared) std::erase_if(blobs_, [&](const std::unique_ptr<Blob>& b) { return b.get() == regular; });
    return false;
  }
  face.regular = regular;
  face.probe = probe;
  if (!face.boldPath.empty()) {
    face.bold = LoadBlob(face.boldPath);
    if (face.bold) face.boldProbe = OpenFromBytes(face.bold->bytes, kProbePx, face.desc.index);
    if (!face.boldProbe) {
      LogText(1, "text: no usable bold font " + face.desc.boldFile + "; emboldening " + face.desc.file + " instead");
      // Get looks at bold, not boldProbe, when it chooses synthetic bold, so a file that was read
      // but did not open must be cleared here.
      face.bold = nullptr;
    }
  }
  // The name may be null, which leaves family empty.
  if (const char* family = TTF_FontFaceFamilyName(probe)) face.family = family;
  return true;
}

bool FontSet::Usable(int face) const {
  if (face < 0 || face >= FaceCount()) return false;
  // A non-null probe marks a face as already opened, so its files are read once.
  return faces_[face].probe || OpenFace(face);
}

const std::string& FontSet::FamilyName(int face) const {
  static const std::string none;
  return Usable(face) ? faces_[face].family : none;
}

FontSet::~FontSet() {
  // Fonts are closed in the body because the blobs they read from are destroyed after it, with the
  // other members.
  for (auto& [key, entry] : cache_) TTF_CloseFont(entry.font);
  for (FaceData& f : faces_) {
    if (f.probe) TTF_CloseFont(f.probe);
    if (f.boldProbe) TTF_CloseFont(f.boldProbe);
  }
}

// Looking up by path lets faces of one collection share their bytes. Blobs sit behind unique_ptr,
// so the returned pointer survives growth of blobs_.
const FontSet::Blob* FontSet::LoadBlob(const std::string& path) const {
  for (const auto& b : blobs_)
    if (b->path == path) return b.get();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  auto blob = std::make_unique<Blob>();
  blob->path = path;
  // One read of the known size: the CJK face is 5 MB, too much to take a byte at a time.
  std::streamoff size = in.tellg();
  // A failed tellg gives -1, so this test covers both that and an empty file.
  if (size <= 0) return nullptr;
  blob->bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(blob->bytes.data()), size)) return nullptr;
  blobs_.push_back(std::move(blob));
  return blobs_.back().get();
}

bool FontSet::Provides(int face, char32_t cp, bool bold) const {
  if (!Usable(face)) return false;
  const FaceData& f = faces_[face];
  // Without a bold file the regular font is asked, since its glyphs are the ones that get
  // emboldened.
  TTF_Font* probe = bold && f.boldProbe ? f.boldProbe : f.probe;
  return TTF_GlyphIsProvided32(probe, cp) != 0;
}

int FontSet::FaceFor(char32_t cp, bool bold) const {
  // The loop ends because each pass returns, advances i or shortens the chain.
  for (int i = 0; i < FaceCount();) {
    if (!Usable(i)) continue;  // it left the chain: the next face now stands at i
    if (Provides(i, cp, bold)) return i;
    ++i;
  }
  return -1;
}

// Faces are tried in order, so one dropped during the loop lies behind those already used and the
// indices stored in runs stay right. With an ideograph only face 1 has, "A", ideograph, space, "B"
// gives [0,1) on face 0, [1,3) on face 1 and [3,4) on face 0.
std::vector<FontRun> FontSet::Itemize(std::u32string_view text, bool bold) const {
  std::vector<FontRun> runs;
  if (Empty()) return runs;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t cp = text[i];
    if (!runs.empty() && Attaches(cp) && Provides(runs.back().face, cp, bold)) {
      runs.back().end = i + 1;
      continue;
    }
    int face = FaceFor(cp, bold);
    const bool missing = face < 0;
    // A code point no face has stays in the current run instead of splitting it; at the start of
    // the text it goes to face 0.
    if (missing) face = runs.empty() ? 0 : runs.back().face;
    if (runs.empty() || runs.back().face != face) runs.push_back({.begin = i, .end = i, .face = face});
    runs.back().end = i + 1;
    runs.back().missing += missing ? 1 : 0;
  }
  return runs;
}

TTF_Font* FontSet::Get(int face, int px, bool bold, int outlinePx) {
  if (!Usable(face)) return nullptr;
  // Clamping before the key is built makes sizes 0 and 1 share one cache entry.
  px = std::clamp(px, kMinPx, kMaxPx);
  outlinePx = std::max(outlinePx, 0);
  const Key key{face, px, outlinePx, bold};
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.lastUse = ++useClock_;
    return it->second.font;
  }
  // Remembering failures avoids another open attempt and log line on every call.
  if (failed_.count(key)) return nullptr;

  const FaceData& f = faces_[face];
  const Blob* blob = bold && f.bold ? f.bold : f.regular;
  TTF_Font* font = OpenFromBytes(blob->bytes, px, f.desc.index);
  if (!font) {
    LogText(2, "text: cannot open font " + blob->path + " at " + std::to_string(px) + " px: " + TTF_GetError());
    failed_.insert(key);
    return nullptr;
  }
  // Light hinting keeps glyph shapes closer to the design at small UI sizes.
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // A real bold file is already heavy, so the style is added only when the regular one stands in.
  if (bold && !f.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  if (outlinePx > 0) TTF_SetFontOutline(font, outlinePx);
  cache_[key] = {font, ++useClock_};
  return font;
}

void FontSet::TrimCache() {
  // Every use takes a fresh clock value, so the smallest lastUse is the least recent. With 34
  // fonts cached, two passes close the two oldest.
  while (cache_.size() > kMaxCachedFonts) {
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    TTF_CloseFont(oldest->second.font);
    cache_.erase(oldest);
  }
}

}  // namespace vt::ui
