// The SDL_ttf calls of the text code on stb_truetype (see web_ttf.h).
#include "platform/backend/web/web_ttf.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"

// The metrics are fixed when the font is opened. `outline` and `embolden` may change later through
// the setters; Measure reads them afresh each time, so nothing needs recomputing.
struct _TTF_Font {
  stbtt_fontinfo info{};
  int px = 0;  // the em
  float scale = 1;
  int ascent = 0, descent = 0, lineSkip = 0;  // pixels; descent negative
  int outline = 0;
  int embolden = 0;  // pixels a synthetic bold widens each glyph by
  std::string family;
};

namespace {

std::string& Error() {
  static std::string e;
  return e;
}
bool& Started() {
  static bool on = false;
  return on;
}

struct Glyph {
  int index = 0;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;  // ink box, y up from the baseline, outline and bold included
  int advance = 0;
};

// stb_truetype's box has y down from the baseline, this one y up, so top and bottom swap and
// change sign. With outline 2 and bold 1, a box of x 1 to 8 and y -10 to 3 becomes minx -1, maxx
// 11, miny -5, maxy 14.
Glyph Measure(const TTF_Font* f, int index) {
  Glyph g;
  g.index = index;
  int adv = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphHMetrics(&f->info, index, &adv, &lsb);
  stbtt_GetGlyphBitmapBox(&f->info, index, f->scale, f->scale, &x0, &y0, &x1, &y1);
  const int o = f->outline;
  g.minx = x0 - o;
  g.maxx = x1 + f->embolden + o;
  g.miny = -y1 - o;
  // The top counts the outline twice: the text code takes 2 x outline off it when it
  // looks for ink above the ascent, and so keeps an outlined capital's top row inside.
  g.maxy = -y0 + 2 * o;
  // The pen moves by whole pixels. Bold widens the step, the outline does not, so outlined and
  // plain runs of the same text keep the same spacing.
  g.advance = static_cast<int>(std::lround(adv * f->scale)) + f->embolden;
  return g;
}

// Where a run's pen starts inside its surface, so that the text code, which
// places surfaces by the same rule, puts every run on one pen line and baseline.
struct RunBox {
  std::vector<Glyph> glyphs;
  std::vector<int> pen;  // x of each glyph's origin
  int originX = 0, baseline = 0, w = 0, h = 0;
};

// Measuring and drawing both go through this layout, so a size reported by TTF_SizeUTF8 matches
// the surface TTF_RenderUTF8_Blended makes. It first finds the vertical extent of the run, then
// walks the pen along it.
RunBox Lay(const TTF_Font* f, const char* utf8) {
  RunBox box;
  const std::u32string text = vt::ui::DecodeUtf8(utf8 ? utf8 : "");
  const int o = f->outline;
  // `top` is the highest ink row counted from the ascent line, zero or negative; `below` is the
  // depth under the baseline, at least the font's descent.
  int top = 0, below = -f->descent;
  for (char32_t cp : text) {
    box.glyphs.push_back(Measure(f, stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp))));
    const Glyph& g = box.glyphs.back();
    // The doubled outline comes off again to get the bare ink. With ascent 12 and bare ink 14
    // high, top is -2, and the baseline moves down to 12 + 2 + outline.
    top = std::min(top, f->ascent - (g.maxy - 2 * o));
    below = std::max(below, -g.miny);
  }
  if (box.glyphs.empty()) return box;
  // A first glyph reaching left of its origin pushes the pen right so its ink is not cut. With x0
  // = -1 and outline 2, minx is -3 and the pen starts at 3 + 2 = 5.
  box.originX = std::max(0, -box.glyphs.front().minx) + o;
  box.baseline = f->ascent - top + o;
  int x = box.originX, right = 0;
  for (size_t i = 0; i < box.glyphs.size(); ++i) {
    const Glyph& g = box.glyphs[i];
    if (i > 0)
      x += static_cast<int>(
          std::lround(f->scale * stbtt_GetGlyphKernAdvance(&f->info, box.glyphs[i - 1].index, g.index)));
    box.pen.push_back(x);
    right = std::max(right, x + g.maxx);
    x += g.advance;
  }
  // Trailing spaces count through the pen position, and ink that leans past its advance counts
  // through `right`; the wider of the two wins.
  box.w = std::max(x + o, right);
  box.h = box.baseline + below;
  return box;
}

// Every pixel takes the largest coverage within `radius` of it (a round pen).
std::vector<uint8_t> Dilate(const std::vector<uint8_t>& src, int w, int h, int radius) {
  std::vector<uint8_t> out(src.size(), 0);
  // The half pixel rounds the pen. Radius 1 gives 2.25, so the diagonal neighbours (distance
  // squared 2) count; radius 2 gives 6.25, which takes (2,1) at 5 but drops the corner (2,2) at 8.
  const float r2 = (radius + 0.5f) * (radius + 0.5f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t m = 0;
      for (int dy = -radius; dy <= radius; ++dy) {
        const int sy = y + dy;
        // The output is as large as the input, so coverage cannot spread past the edge: Lay has to
        // leave room for the outline beforehand.
        if (sy < 0 || sy >= h) continue;
        for (int dx = -radius; dx <= radius; ++dx) {
          const int sx = x + dx;
          if (sx < 0 || sx >= w || static_cast<float>(dx * dx + dy * dy) > r2) continue;
          m = std::max(m, src[static_cast<size_t>(sy) * w + sx]);
        }
      }
      out[static_cast<size_t>(y) * w + x] = m;
    }
  return out;
}

// Looks up name 1, the family, first as the Microsoft entry in UTF-16, then as the Macintosh Roman
// one, whose bytes are returned unchanged. A font with neither gets an empty name.
std::string FamilyOf(const stbtt_fontinfo& info) {
  struct Try {
    int platform, encoding, language;
    bool utf16;
  };
  const Try tries[] = {{STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, true},
                       {STBTT_PLATFORM_ID_MAC, STBTT_MAC_EID_ROMAN, STBTT_MAC_LANG_ENGLISH, false}};
  for (const Try& t : tries) {
    int len = 0;
    const char* s = stbtt_GetFontNameString(&info, &len, t.platform, t.encoding, t.language, 1);
    if (!s || len <= 0) continue;
    if (!t.utf16) return std::string(s, static_cast<size_t>(len));
    // The units are stored high byte first: 0x00 0x41 is 'A'. An odd last byte is dropped.
    std::u32string wide;
    for (int i = 0; i + 1 < len; i += 2)
      wide.push_back(static_cast<char32_t>((static_cast<uint8_t>(s[i]) << 8) | static_cast<uint8_t>(s[i + 1])));
    return vt::ui::EncodeUtf8(wide);
  }
  return "";
}

// Font files store numbers big-endian: 00 01 00 00 reads as 65536. Each byte is widened before the
// shift, as shifting a promoted int by 24 could overflow its sign.
uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// stb_truetype trusts the file's offsets; a cut or damaged file must not send it
// past the end of the bytes, so every table the directory lists has to lie inside.
bool TablesInside(const unsigned char* data, int size, int offset) {
  const auto n = static_cast<size_t>(size), at = static_cast<size_t>(offset);
  // The directory is a 12-byte header, with the table count in bytes 4 and 5, followed by 16 bytes
  // a table. Ten tables at offset 0 need 12 + 160 = 172 bytes. The header must fit before the
  // count is read, and the records before the loop reads them.
  if (at + 12 > n) return false;
  const size_t tables = (size_t{data[at + 4]} << 8) | data[at + 5];
  if (tables == 0 || at + 12 + 16 * tables > n) return false;
  for (size_t i = 0; i < tables; ++i) {
    const unsigned char* rec = data + at + 12 + 16 * i;
    // A record holds the table's offset at byte 8 and its length at 12. The sum is taken in 64
    // bits, since in 32 a huge offset plus length could wrap round to a small number and pass.
    if (uint64_t{Be32(rec + 8)} + Be32(rec + 12) > n) return false;
  }
  return true;
}

}  // namespace

SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface*, uint32_t, uint32_t) { return nullptr; }

// Undoes the three allocations of TTF_RenderUTF8_Blended. The cast matters: the pixels were made
// as a uint32_t array and cannot be deleted through a void pointer.
void SDL_FreeSurface(SDL_Surface* surface) {
  if (!surface) return;
  delete[] static_cast<uint32_t*>(surface->pixels);
  delete surface->format;
  delete surface;
}

// Wraps the caller's bytes without copying them.
SDL_RWops* SDL_RWFromConstMem(const void* mem, int size) {
  if (!mem || size <= 0) {
    Error() = "no font bytes";
    return nullptr;
  }
  return new SDL_RWops{static_cast<const unsigned char*>(mem), size};
}

int TTF_Init() {
  Started() = true;
  return 0;
}
int TTF_WasInit() { return Started() ? 1 : 0; }
const char* TTF_GetError() { return Error().c_str(); }

// The checks run from the outside in, each making the next read possible: header length, face
// count, face offset, table bounds, then stb_truetype's own parsing. A null `src` returns without
// touching the error text; the other failures set it.
TTF_Font* TTF_OpenFontIndexRW(SDL_RWops* src, int freesrc, int ptsize, long index) {
  if (!src) return nullptr;
  const unsigned char* data = src->data;
  const int size = src->size;
  // Pointer and size were copied out above, so the wrapper can go now, and it goes even if the
  // font is refused below.
  if (freesrc) delete src;
  if (ptsize <= 0) {
    Error() = "font size " + std::to_string(ptsize) + " is not positive";
    return nullptr;
  }
  // A collection's header lists its faces: 12 bytes and 4 a face.
  if (size < 12 || (std::string_view(reinterpret_cast<const char*>(data), 4) == "ttcf" &&
                    12 + 4 * static_cast<int64_t>(Be32(data + 8)) > size)) {
    Error() = "not a font file (too short)";
    return nullptr;
  }
  // The length check above covers what this reads: a collection of three faces needs 12 + 4 x 3 =
  // 24 bytes. A plain font file counts as one face, so only index 0 passes.
  const int count = stbtt_GetNumberOfFonts(data);
  if (count <= 0 || index < 0 || index >= count) {
    Error() = count <= 0 ? "not a font file" : "no face " + std::to_string(index) + " in the collection";
    return nullptr;
  }
  const int offset = stbtt_GetFontOffsetForIndex(data, static_cast<int>(index));
  auto* f = new TTF_Font;
  if (offset < 0 || offset >= size || !TablesInside(data, size, offset) || !stbtt_InitFont(&f->info, data, offset)) {
    Error() = "not a font file, or a damaged one";
    delete f;
    return nullptr;
  }
  f->px = ptsize;
  f->scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(ptsize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
  // Ascent and descent round away from the baseline so that no part of a row is lost; the line
  // skip rounds its sum once. For an em of 1000 at size 20, ascent 905, descent -212 and gap 20
  // give 18.1 to 19, -4.24 to -5 and 22.74 to 23, so the line skip can be less than ascent minus
  // descent.
  f->ascent = static_cast<int>(std::ceil(ascent * f->scale));
  f->descent = static_cast<int>(std::floor(descent * f->scale));
  f->lineSkip = static_cast<int>(std::ceil((ascent - descent + gap) * f->scale));
  f->family = FamilyOf(f->info);
  return f;
}

void TTF_CloseFont(TTF_Font* font) { delete font; }
const char* TTF_FontFaceFamilyName(const TTF_Font* font) { return font ? font->family.c_str() : nullptr; }
// Glyph 0 is the font's "missing character" box, so index 0 means the font lacks the character.
int TTF_GlyphIsProvided32(TTF_Font* font, uint32_t ch) {
  return font && stbtt_FindGlyphIndex(&font->info, static_cast<int>(ch)) != 0 ? 1 : 0;
}
void TTF_SetFontHinting(TTF_Font*, int) {}
// Size 24 gives 2 pixels, size 8 the minimum of 1. Other style bits have no effect, and a style
// without bold takes the widening off again.
void TTF_SetFontStyle(TTF_Font* font, int style) {
  // As much as a synthetic bold on the desktop adds: a tenth of the em.
  if (font) font->embolden = (style & TTF_STYLE_BOLD) ? std::max(1, font->px / 10) : 0;
}
void TTF_SetFontOutline(TTF_Font* font, int outline) {
  if (font) font->outline = std::max(0, outline);
}
int TTF_GetFontOutline(const TTF_Font* font) { return font ? font->outline : 0; }
int TTF_FontAscent(const TTF_Font* font) { return font ? font->ascent : 0; }
int TTF_FontDescent(const TTF_Font* font) { return font ? font->descent : 0; }
int TTF_FontLineSkip(const TTF_Font* font) { return font ? font->lineSkip : 0; }

// A character the font lacks reports the box of glyph 0 and still returns 0; ask
// TTF_GlyphIsProvided32 to tell the two apart. Null outputs are skipped.
int TTF_GlyphMetrics32(TTF_Font* font, uint32_t ch, int* minx, int* maxx, int* miny, int* maxy, int* advance) {
  if (!font) return -1;
  const Glyph g = Measure(font, stbtt_FindGlyphIndex(&font->info, static_cast<int>(ch)));
  if (minx) *minx = g.minx;
  if (maxx) *maxx = g.maxx;
  if (miny) *miny = g.miny;
  if (maxy) *maxy = g.maxy;
  if (advance) *advance = g.advance;
  return 0;
}

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h) {
  if (!font) return -1;
  const RunBox box = Lay(font, text);
  if (w) *w = box.w;
  // Empty text is 0 wide but still a line high, so a caller measuring it gets a usable height.
  if (h) *h = box.glyphs.empty() ? font->ascent - font->descent : box.h;
  return 0;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
  if (!font) return nullptr;
  const RunBox box = Lay(font, text);
  if (box.w <= 0 || box.h <= 0) {
    Error() = "text has zero width";
    return nullptr;
  }
  const int W = box.w, H = box.h, o = font->outline;
  std::vector<uint8_t> cover(static_cast<size_t>(W) * H, 0);
  std::vector<uint8_t> glyph;
  for (size_t i = 0; i < box.glyphs.size(); ++i) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int index = box.glyphs[i].index;
    // The box is taken again because the one in Glyph already includes outline and bold, while the
    // bitmap needs the bare ink.
    stbtt_GetGlyphBitmapBox(&font->info, index, font->scale, font->scale, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // A space has no ink to draw; Lay has already moved the next pen past it.
    if (gw <= 0 || gh <= 0) continue;
    glyph.assign(static_cast<size_t>(gw) * gh, 0);
    stbtt_MakeGlyphBitmap(&font->info, glyph.data(), gw, gh, gw, font->scale, font->scale, index);
    // y0 is negative above the baseline: baseline 20 and y0 -14 put the glyph's first row at 6.
    const int ox = box.pen[i] + x0, oy = box.baseline + y0;
    for (int y = 0; y < gh; ++y) {
      const int ty = oy + y;
      if (ty < 0 || ty >= H) continue;
      for (int x = 0; x < gw; ++x) {
        // A synthetic bold repeats the glyph to the right, pixel by pixel.
        for (int b = 0; b <= font->embolden; ++b) {
          const int tx = ox + x + b;
          if (tx < 0 || tx >= W) continue;
          uint8_t& d = cover[static_cast<size_t>(ty) * W + tx];
          // Overlapping glyphs and bold copies keep the stronger coverage; adding them could run
          // past 255 and wrap.
          d = std::max(d, glyph[static_cast<size_t>(y) * gw + x]);
        }
      }
    }
  }
  // Done once on the finished run, so the outlines of neighbouring glyphs merge. The inside stays
  // filled.
  if (o > 0) cover = Dilate(cover, W, H, o);
  auto* px = new uint32_t[static_cast<size_t>(W) * H];
  const uint32_t rgb = (uint32_t{fg.r} << 16) | (uint32_t{fg.g} << 8) | uint32_t{fg.b};
  // The colour is not multiplied by the coverage, and fg.a is not used. Coverage 0x80 of colour
  // FF8000 gives 0x80FF8000.
  for (size_t i = 0; i < cover.size(); ++i) px[i] = (uint32_t{cover[i]} << 24) | rgb;
  // The caller owns the surface and gives it back with SDL_FreeSurface.
  return new SDL_Surface{new SDL_PixelFormat{SDL_PIXELFORMAT_ARGB8888}, W, H, W * 4, px};
}
