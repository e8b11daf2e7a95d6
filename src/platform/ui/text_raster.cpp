// Text layout (runs, line breaks, alignment) and drawing into an RGBA raster.
#include "platform/ui/text_raster.h"

#ifdef __EMSCRIPTEN__
#include "platform/backend/web/web_ttf.h"  // the same calls on stb_truetype
#else
#include <SDL.h>
#include <SDL_ttf.h>
#endif

#include <algorithm>
#include <cmath>

namespace vt::ui {

// ---------------------------------------------------------------- Characters and break opportunities
namespace {

// Turns plain or tagged text into an RGBA raster, or into its size and line texts. Tagged text is
// first cut into spans of one style; Build joins the spans into one string of code points, notes a
// style and a font face for each, cuts the string into pieces and wraps these into lines with
// baselines. Draw renders the pieces and blends them into the raster, while Describe reads the
// same layout without drawing, so both see the same line breaks. Pieces hold indexes into the
// layout's text and styles and mean nothing without that layout.
bool IsBreakSpace(char32_t cp) {
  // No-break spaces are left out: U+00A0 is not listed and U+2007 is cut from the range, so
  // neither counts as a place to end a line.
  return cp == ' ' || cp == 0x3000 || cp == 0x205F || (cp >= 0x2000 && cp <= 0x200B && cp != 0x2007);
}

// Combining marks, variation selectors and the zero-width joiners belong to the character before
// them. Line breaking and the cutting of long words both ask this, so that a mark is not parted
// from its base.
bool IsJoining(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200C || cp == 0x200D ||
         (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Scripts written without spaces, where a line may end between any two characters.
bool IsCjk(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3000 && cp <= 0x303F) ||
         (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3100 && cp <= 0x31FF) || (cp >= 0x3200 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Closing punctuation never starts a line; opening punctuation never ends one.
constexpr std::u32string_view kNoBreakBefore =
    U"、。，．：；？！）］｝〉》」』】〕〗〙〛’”…‥ー々〻ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・,.;:!?)]}%";
constexpr std::u32string_view kNoBreakAfter = U"（［｛〈《「『【〔〖〘〚‘“([{";

// Used for the hyphen rule below. The wide last range takes in accented Latin, Greek and Cyrillic,
// so hyphenated words in those scripts can break too.
bool IsWordChar(char32_t cp) {
  return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
         (cp >= 0xC0 && cp < 0x2000);
}

// The prohibitions come before the permissions: a full stop after an ideograph is refused although
// the ideograph would allow a break. No break is given before a space, so spaces stay at the end
// of a line, where they can be dropped. A hyphen needs a word character on both sides, so
// "well-known" may break before the k but "-5" stays whole.
bool CanBreakBefore(std::u32string_view t, size_t i, size_t paraBegin) {
  if (i <= paraBegin) return false;
  const char32_t prev = t[i - 1], cur = t[i];
  if (IsBreakSpace(cur) || IsJoining(cur)) return false;
  if (kNoBreakBefore.find(cur) != std::u32string_view::npos) return false;
  if (kNoBreakAfter.find(prev) != std::u32string_view::npos) return false;
  if (IsBreakSpace(prev) || IsCjk(prev) || IsCjk(cur)) return true;
  // After the hyphen of a hyphenated word.
  return prev == '-' && i >= paraBegin + 2 && IsWordChar(t[i - 2]) && IsWordChar(cur);
}

int PixelSize(float size) {
  if (size >= FontSet::kMinPx && size <= FontSet::kMaxPx) return static_cast<int>(std::lround(size));
  LogText(1, "text: size " + std::to_string(size) + " px is outside " + std::to_string(FontSet::kMinPx) + ".." +
                 std::to_string(FontSet::kMaxPx) + "; clamped");
  // NaN is tested first because its comparison with the minimum is false and would select the
  // maximum.
  return std::isnan(size) ? 24 : size < FontSet::kMinPx ? FontSet::kMinPx : FontSet::kMaxPx;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// ---------------------------------------------------------------- Glyph placement inside SDL_ttf's surfaces

// SDL_ttf moves the pen right when the first glyph reaches left of it, and
// down when a glyph rises above the ascent; these give that offset so runs
// drawn separately still share one pen line and one baseline.
int PenStartX(TTF_Font* f, char32_t first) {
  const int outline = TTF_GetFontOutline(f);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  if (TTF_GlyphMetrics32(f, first, &minx, &maxx, &miny, &maxy, &adv) != 0) return outline;
  // A first glyph whose ink starts 3 pixels left of the pen gives 3 plus the outline; one starting
  // at the pen or to its right gives the outline alone.
  return std::max(0, -minx) + outline;
}

int PenStartY(TTF_Font* f, std::u32string_view text, int rawAscent) {
  const int outline = TTF_GetFontOutline(f);
  int top = 0;
  for (char32_t cp : text) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) continue;
    // With no outline, a glyph reaching 30 above the baseline in a font of ascent 26 makes top -4,
    // so the pen line lies 4 pixels lower in the surface. Glyphs within the ascent leave top at 0.
    top = std::min(top, rawAscent - (maxy - 2 * outline));
  }
  return -top + outline;
}

// Pen advance of a run: SDL_ttf's width less the shift at its start.
int Advance(TTF_Font* f, std::u32string_view text) {
  // A missing font or a failed measurement counts as zero width, so layout can go on without the
  // run.
  if (!f || text.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, EncodeUtf8(text).c_str(), &w, &h) != 0) return 0;
  return std::max(0, w - PenStartX(f, text.front()));
}

// Straight-alpha "over" of a white coverage surface tinted with c.
void Composite(std::vector<uint8_t>& dst, int W, int H, SDL_Surface* src, int dx, int dy, Color c) {
  SDL_Surface* s = src;
  // The loop below takes coverage from the top byte of a 32-bit pixel, so other formats are
  // converted first. The copy is freed at the end; src still belongs to the caller.
  if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
    s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!s) return;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  const float cr = Clamp01(c.r) * 255.0f, cg = Clamp01(c.g) * 255.0f, cb = Clamp01(c.b) * 255.0f;
  const float ca = Clamp01(c.a);
  // Clips the surface to the raster. With dx = -5, a surface 20 wide and W = 100, columns 0 to 14
  // are written, read from source columns 5 to 19.
  const int x0 = std::max(0, dx), x1 = std::min(W, dx + s->w);
  const int y0 = std::max(0, dy), y1 = std::min(H, dy + s->h);
  for (int y = y0; y < y1; ++y) {
    // Pitch is a row's length in bytes and may exceed four times the width, so the row is found
    // through a byte pointer.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (y - dy) * s->pitch);
    uint8_t* out = dst.data() + (static_cast<size_t>(y) * W + x0) * 4;
    for (int x = x0; x < x1; ++x, out += 4) {
      const uint32_t coverage = row[x - dx] >> 24;
      if (coverage == 0) continue;
      const float sa = coverage / 255.0f * ca;
      const float da = out[3] / 255.0f;
      const float oa = sa + da * (1 - sa);
      // A fully transparent tint over an empty pixel leaves zero alpha, which the divisions below
      // cannot take.
      if (oa <= 0) continue;
      const float keep = da * (1 - sa);
      // Straight alpha stores colour undiluted, so the weighted sum is divided by the resulting
      // alpha. Red at sa 0.5 over black at da 0.5 gives oa 0.75, and 127.5 / 0.75 = 170.
      out[0] = static_cast<uint8_t>(std::lround((cr * sa + out[0] * keep) / oa));
      out[1] = static_cast<uint8_t>(std::lround((cg * sa + out[1] * keep) / oa));
      out[2] = static_cast<uint8_t>(std::lround((cb * sa + out[2] * keep) / oa));
      out[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (s != src) SDL_FreeSurface(s);
}

// ---------------------------------------------------------------- Layout data

struct RunStyle {
  int px = 24;
  Color color;
  bool bold = false;
};

// A stretch of one style and one face with no break opportunity inside,
// either all spaces or none.
struct Piece {
  // Half-open range of indexes into LayoutData::text.
  size_t begin = 0, end = 0;
  int style = 0, face = 0;
  // Pen advance in pixels; -1 marks a merged piece that still has to be measured.
  int adv = 0;
  bool space = false;
  // False when the piece began merely because the style, the face or the kind of character
  // changed; it must then stay with the piece before it.
  bool breakBefore = false;
};

struct Line {
  std::vector<Piece> pieces;
  int emptyStyle = 0;  // style whose metrics an empty line takes
  // The height is the step to the next line, not the extent of the ink; the baseline counts from
  // the top of the content, outline excluded.
  int width = 0, ascent = 0, descent = 0, height = 0, baseline = 0;
  int inkAscent = 0;
};

struct LayoutData {
  std::vector<RunStyle> styles;
  std::u32string text;
  // One entry per character of text, so all three must grow together.
  std::vector<int> styleOf, faceOf;
  std::vector<Line> lines;
  int contentW = 0, contentH = 0;  // outline not included
  int padLeft = 0;                 // room for ink left of the pen at line starts
  int lineBox = 0;                 // width lines align within
  int outline = 0;
};

}  // namespace

struct TextRaster::Layout : LayoutData {};

// ---------------------------------------------------------------- Rich text
namespace {

// Takes #RRGGBB or #RRGGBBAA in either letter case, with alpha 1 when it is absent. The output is
// written after all digits pass, so a failure leaves it unchanged. In #FF8000 the middle pair is 8
// * 16 + 0 = 128, or about 0.502.
bool ParseHexColor(std::string_view s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  float ch[4] = {0, 0, 0, 1};
  for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
    int v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = s[j];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    ch[k] = v / 255.0f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// Reads digits with at most one point; signs, exponents and units fail. A scale of 0 means the
// point has not been met: "12.5" builds 12, then adds 5 * 0.1. A size out of range is refused, not
// clamped, so its tag is shown as text.
bool ParseSize(std::string_view s, float& out) {
  if (s.empty() || s.size() > 8) return false;
  float v = 0, scale = 0;
  for (char c : s) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        v = v * 10 + (c - '0');
      } else {
        scale /= 10;
        v += (c - '0') * scale;
      }
    } else {
      return false;
    }
  }
  if (v < FontSet::kMinPx || v > FontSet::kMaxPx) return false;
  out = v;
  return true;
}

}  // namespace

std::vector<TextSpan> ParseRichText(std::string_view markup, const TextStyle& base) {
  // The first entry of each stack is the base style and is not popped, so back() is valid
  // throughout. Colour, size and bold are tracked apart, so their tags may overlap without
  // nesting.
  std::vector<Color> colors{base.color};
  std::vector<float> sizes{base.sizePx};
  int boldDepth = 0;
  std::vector<TextSpan> spans;
  auto emit = [&](std::string_view text) {
    if (text.empty()) return;
    const bool bold = base.bold || boldDepth > 0;
    // Joining equal neighbours keeps a literal "<" in the span of the text around it, so "a < b"
    // comes out as one span.
    if (!spans.empty() && spans.back().color == colors.back() && spans.back().bold == bold &&
        spans.back().sizePx == sizes.back()) {
      spans.back().text += text;
    } else {
      spans.push_back({std::string(text), colors.back(), bold, sizes.back()});
    }
  };

  size_t i = 0;
  while (i < markup.size()) {
    const size_t lt = markup.find('<', i);
    if (lt == std::string_view::npos) {
      emit(markup.substr(i));
      break;
    }
    emit(markup.substr(i, lt - i));
    const size_t gt = markup.find('>', lt + 1);
    const size_t nextLt = markup.find('<', lt + 1);
    bool taken = false;
    // A tag must close before the next "<". In "a < b <b>c" the first "<" is therefore literal and
    // the second opens the tag.
    if (gt != std::string_view::npos && (nextLt == std::string_view::npos || gt < nextLt)) {
      const std::string_view tag = markup.substr(lt + 1, gt - lt - 1);
      Color c;
      float px = 0;
      if (tag == "b") {
        ++boldDepth;
        taken = true;
      } else if (tag == "/b" && boldDepth > 0) {
        --boldDepth;
        taken = true;
      } else if (tag.starts_with("color=") && ParseHexColor(tag.substr(6), c)) {
        colors.push_back(c);
        taken = true;
      } else if (tag == "/color" && colors.size() > 1) {
        colors.pop_back();
        taken = true;
      } else if (tag.starts_with("size=") && ParseSize(tag.substr(5), px)) {
        sizes.push_back(px);
        taken = true;
      } else if (tag == "/size" && sizes.size() > 1) {
        sizes.pop_back();
        taken = true;
      }
    }
    if (taken) {
      i = gt + 1;
    } else {
      // Emits just the bracket and resumes behind it, so an unknown tag such as <i>, or a closing
      // tag with nothing open, appears in full.
      emit("<");
      i = lt + 1;
    }
  }
  return spans;
}

// ---------------------------------------------------------------- Layout

TextRaster::TextRaster(std::shared_ptr<FontSet> fonts) : fonts_(std::move(fonts)) {
  if (!fonts_) fonts_ = FontSet::Open("");  // logs; keeps every call below safe
}

TextRaster::Layout TextRaster::Build(const std::vector<TextSpan>& spans, const TextStyle& style) {
  Layout L;
  // Without fonts the layout has no lines, and Draw and Describe then return their default
  // results.
  if (fonts_->Empty()) return L;
  fonts_->TrimCache();
  L.outline = std::clamp(style.outlinePx, 0, 64);

  // Characters, their styles and faces.
  for (const TextSpan& span : spans) {
    L.styles.push_back({PixelSize(span.sizePx), span.color, span.bold});
    const int styleIndex = static_cast<int>(L.styles.size()) - 1;

    std::u32string cps;
    for (char32_t cp : DecodeUtf8(span.text)) {
      // Tabs become four spaces. Other control characters and the byte order mark are dropped, so
      // "\r\n" counts as one line break.
      if (cp == '\t') {
        cps.append(4, U' ');
      } else if (cp == '\n' || (cp >= 0x20 && cp != 0x7F && cp != 0xFEFF)) {
        cps.push_back(cp);
      }
    }
    const size_t base = L.text.size();
    L.text += cps;
    L.styleOf.resize(L.text.size(), styleIndex);
    L.faceOf.resize(L.text.size(), 0);
    // Itemize sees this span alone, so its run positions need the span's start added.
    for (const FontRun& run : fonts_->Itemize(cps, span.bold))
      for (size_t k = run.begin; k < run.end; ++k) L.faceOf[base + k] = run.face;
  }
  // Empty markup yields no spans, yet the empty line below still looks up style 0.
  if (L.styles.empty()) L.styles.push_back({PixelSize(style.sizePx), style.color, style.bold});

  auto fontOf = [&](int styleIndex, int face) {
    const RunStyle& s = L.styles[styleIndex];
    return fonts_->Get(face, s.px, s.bold);
  };
  auto measure = [&](Piece& p) {
    p.adv = Advance(fontOf(p.style, p.face), std::u32string_view(L.text).substr(p.begin, p.end - p.begin));
  };

  const bool wrap = style.wrap && style.maxWidthPx > 0;
  // The outline takes room on both sides: a maximum of 200 with an outline of 4 leaves 192 for the
  // text.
  const int wrapWidth = std::max(1, style.maxWidthPx - 2 * L.outline);

  // Closes the current line: trailing spaces go, same-style neighbours merge.
  auto finish = [&](Line& line) {
    while (!line.pieces.empty() && line.pieces.back().space) line.pieces.pop_back();
    std::vector<Piece> merged;
    for (const Piece& p : line.pieces) {
      // Pieces join when they touch in the text and share style and face, spaces included, so a
      // line in one style is drawn as a single run.
      if (!merged.empty() && merged.back().style == p.style && merged.back().face == p.face &&
          merged.back().end == p.begin) {
        merged.back().end = p.end;
        merged.back().space = false;
        merged.back().adv = -1;  // measured whole below, so kerning across the seam counts
      } else {
        merged.push_back(p);
      }
    }
    line.width = 0;
    for (Piece& p : merged) {
      if (p.adv < 0) measure(p);
      line.width += p.adv;
    }
    line.pieces = std::move(merged);
    L.lines.push_back(std::move(line));
    line = Line{};
  };

  size_t paraBegin = 0;
  // The comparison includes the end of the text, so empty text gives one empty line and "a\n"
  // gives two.
  while (paraBegin <= L.text.size()) {
    size_t paraEnd = L.text.find(U'\n', paraBegin);
    if (paraEnd == std::u32string::npos) paraEnd = L.text.size();

    // Pieces of the paragraph.
    std::vector<Piece> pieces;
    for (size_t i = paraBegin; i < paraEnd; ++i) {
      const bool space = IsBreakSpace(L.text[i]);
      const bool brk = CanBreakBefore(L.text, i, paraBegin);
      // A new piece also starts where spaces, style or face change, but only brk makes it a break.
      // A word with one bold letter is thus several pieces and still wraps as a whole.
      if (pieces.empty() || brk || space != pieces.back().space || L.styleOf[i] != pieces.back().style ||
          L.faceOf[i] != pieces.back().face) {
        pieces.push_back(
            {.begin = i, .end = i, .style = L.styleOf[i], .face = L.faceOf[i], .space = space, .breakBefore = brk});
      }
      pieces.back().end = i + 1;
    }
    for (Piece& p : pieces) measure(p);

    Line line;
    // An empty line takes the style of the newline that ends it, or, at the end of the text, of
    // the newline before it.
    const size_t styleAt = paraEnd < L.text.size() ? paraEnd : (paraBegin > 0 ? paraBegin - 1 : 0);
    line.emptyStyle = L.text.empty() ? 0 : L.styleOf[std::min(styleAt, L.text.size() - 1)];
    int lineW = 0;  // trailing spaces included

    for (size_t s = 0; s < pieces.size();) {
      // One unbreakable segment: pieces up to the next break opportunity.
      size_t e = s + 1;
      while (e < pieces.size() && !pieces[e].breakBefore) ++e;
      // Ink stops at the last piece that is not a space. A 50-pixel word with an 8-pixel space
      // after it has ink 50 and full 58, and fits a 50-pixel box because the space is dropped at
      // the line's end.
      int ink = 0, full = 0;
      for (size_t k = s; k < e; ++k) {
        full += pieces[k].adv;
        if (!pieces[k].space) ink = full;
      }
      // A segment that does not fit starts a new line first; it is cut below only if it is too
      // wide for an empty line as well.
      if (wrap && !line.pieces.empty() && lineW + ink > wrapWidth) {
        finish(line);
        lineW = 0;
      }
      if (!wrap || ink <= wrapWidth || !line.pieces.empty()) {
        for (size_t k = s; k < e; ++k) line.pieces.push_back(pieces[k]);
        lineW += full;
        s = e;
        continue;
      }
      // A word wider than the box on its own: cut it where it stops fitting.
      for (size_t k = s; k < e; ++k) {
        Piece p = pieces[k];
        while (!p.space && lineW + p.adv > wrapWidth) {
          TTF_Font* f = fontOf(p.style, p.face);
          const std::u32string_view t = std::u32string_view(L.text).substr(p.begin, p.end - p.begin);
          size_t lo = 0, hi = t.size();  // longest prefix that fits: lo
          while (lo < hi) {
            // Rounding up matters: with hi = lo + 1, rounding down would give mid = lo and the
            // search would not end. For five characters of which three fit, it tries 3, then 4,
            // and stops at 3.
            const size_t mid = (lo + hi + 1) / 2;
            if (lineW + Advance(f, t.substr(0, mid)) <= wrapWidth)
              lo = mid;
            else
              hi = mid - 1;
          }
          while (lo > 0 && lo < t.size() && IsJoining(t[lo])) --lo;
          // Nothing fits behind what the line already holds, so close it and try the same piece
          // again with the full width.
          if (lo == 0 && !line.pieces.empty()) {
            finish(line);
            lineW = 0;
            continue;
          }
          if (lo == 0) {  // not even one character fits: take it anyway
            // Taking at least one character, with its joining marks, shortens the rest on each
            // pass; otherwise a box narrower than a character would loop forever.
            lo = 1;
            while (lo < t.size() && IsJoining(t[lo])) ++lo;
          }
          // The rest is a single unit that cannot be cut further, so it goes on the line even when
          // it is too wide.
          if (lo >= t.size()) break;
          Piece head = p;
          head.end = p.begin + lo;
          measure(head);
          line.pieces.push_back(head);
          finish(line);
          lineW = 0;
          // The rest starts on the new line and is measured afresh, since the loop tests its width
          // again.
          p.begin = head.end;
          measure(p);
        }
        line.pieces.push_back(p);
        lineW += p.adv;
      }
      s = e;
    }
    finish(line);
    paraBegin = paraEnd + 1;
  }

  // Vertical metrics: a line's tallest run sets its baseline. Ink that pokes
  // past the fonts' ascent (first line), descent or pen start widens the box.
  const float spacing = style.lineSpacing > 0 && std::isfinite(style.lineSpacing) ? style.lineSpacing : 1.0f;
  int top = 0, widest = 0;
  for (Line& line : L.lines) {
    int skip = 0, inkAscent = 0, inkDescent = 0;
    auto take = [&](TTF_Font* f) {
      line.ascent = std::max(line.ascent, TTF_FontAscent(f));
      // SDL_ttf reports the descent as a negative number, so it is negated to compare as a
      // distance below the baseline.
      line.descent = std::max(line.descent, -TTF_FontDescent(f));
      skip = std::max(skip, TTF_FontLineSkip(f));
    };
    for (const Piece& p : line.pieces) {
      TTF_Font* f = fontOf(p.style, p.face);
      if (!f) continue;
      take(f);
      const std::u32string_view text = std::u32string_view(L.text).substr(p.begin, p.end - p.begin);
      int w = 0, h = 0;
      if (p.space || TTF_SizeUTF8(f, EncodeUtf8(text).c_str(), &w, &h) != 0) continue;
      const int ascent = TTF_FontAscent(f), rise = PenStartY(f, text, ascent);
      inkAscent = std::max(inkAscent, ascent + rise);
      // What remains of the surface height under the baseline: height 40, rise 2 and ascent 30
      // leave 8.
      inkDescent = std::max(inkDescent, h - rise - ascent);
      // The first piece alone can reach left of the line's start. The largest overhang becomes the
      // padding of all lines, so their pens start at a common left edge.
      if (&p == &line.pieces.front()) L.padLeft = std::max(L.padLeft, PenStartX(f, text.front()));
    }
    // A blank line has no runs to measure; without this its height would shrink to 1 pixel.
    if (line.pieces.empty())
      if (TTF_Font* f = fontOf(line.emptyStyle, 0)) take(f);
    line.height = std::max(1, static_cast<int>(std::lround(skip * spacing)));
    line.baseline = top + line.ascent;
    line.inkAscent = std::max(line.ascent, inkAscent);
    line.descent = std::max(line.descent, inkDescent);
    top += line.height;
    widest = std::max(widest, line.width);
  }
  // Lines are spaced by the font's line skip, so only ink above the first line needs extra room.
  // If it reaches 34 over an ascent of 30, all baselines move down 4.
  const int shift = L.lines.empty() ? 0 : L.lines.front().inkAscent - L.lines.front().ascent;
  for (Line& line : L.lines) {
    line.baseline += shift;
    // The maximum runs over all lines because, with tight spacing, a large earlier line can reach
    // lower than the last one.
    L.contentH = std::max(L.contentH, line.baseline + line.descent);
  }
  // Lines align within the requested width, or the widest line if that is larger. A maximum of 200
  // with outline 4 and padding 2 gives 190, and padding and outline bring the raster back to 200.
  L.lineBox = std::max(widest, style.maxWidthPx - 2 * L.outline - L.padLeft);
  L.contentW = L.padLeft + L.lineBox;
  return L;
}

// ---------------------------------------------------------------- Drawing

RasterText TextRaster::Draw(const Layout& L, const TextStyle& style) {
  RasterText out;
  const bool anyInk = std::any_of(L.lines.begin(), L.lines.end(), [](const Line& l) { return !l.pieces.empty(); });
  if (!anyInk) return out;
  const int W = L.contentW + 2 * L.outline, H = L.contentH + 2 * L.outline;
  if (W > kMaxSidePx || H > kMaxSidePx) {
    LogText(2, "text: raster of " + std::to_string(W) + "x" + std::to_string(H) + " px exceeds " +
                   std::to_string(kMaxSidePx) + " px; nothing drawn");
    return out;
  }
  out.w = W;
  out.h = H;
  out.baseline = L.outline + L.lines.front().baseline;
  out.rgba.resize(static_cast<size_t>(W) * H * 4);
  // Undrawn pixels get a colour though their alpha is 0, so filtering a scaled raster does not
  // pull dark fringes into the glyph edges. Composite ignores this colour when it draws over them.
  const Color bg = L.outline > 0 ? style.outlineColor : style.color;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = ToByte(bg.r);
    out.rgba[i + 1] = ToByte(bg.g);
    out.rgba[i + 2] = ToByte(bg.b);
    out.rgba[i + 3] = 0;
  }

  // Every outline goes down before any fill so no outline covers a neighbour's fill.
  for (int pass = L.outline > 0 ? 0 : 1; pass < 2; ++pass) {
    const int outline = pass == 0 ? L.outline : 0;
    for (const Line& line : L.lines) {
      // For a box of 190 and a line of 100 the slack is 90: centred text starts 45 pixels in,
      // right-aligned text 90.
      const int slack = L.lineBox - line.width;
      int penX = L.outline + L.padLeft +
                 (style.align == Align::Center  ? slack / 2
                  : style.align == Align::Right ? slack
                                                : 0);
      const int baseline = L.outline + line.baseline;
      for (const Piece& p : line.pieces) {
        const RunStyle& s = L.styles[p.style];
        const std::u32string_view text = std::u32string_view(L.text).substr(p.begin, p.end - p.begin);
        TTF_Font* fill = fonts_->Get(p.face, s.px, s.bold);
        TTF_Font* f = outline > 0 ? fonts_->Get(p.face, s.px, s.bold, outline) : fill;
        if (f && fill && !p.space) {
          // Rendered in white because Composite uses only the coverage and takes the colour from
          // its own argument.
          SDL_Surface* surf = TTF_RenderUTF8_Blended(f, EncodeUtf8(text).c_str(), SDL_Color{255, 255, 255, 255});
          if (surf) {
            // The ascent comes from the fill font in both passes, so outline and fill share one
            // baseline.
            const int ascent = TTF_FontAscent(fill);
            // The pen offset inside the surface is taken off again. For the outline font it
            // includes the outline, so that surface starts further left and the fill lands in its
            // middle.
            const int x = penX - PenStartX(f, text.front());
            const int y = baseline - ascent - PenStartY(f, text, ascent);
            Composite(out.rgba, W, H, surf, x, y, pass == 0 ? style.outlineColor : s.color);
            SDL_FreeSurface(surf);
          }
        }
        // Spaces and runs that could not be rendered still move the pen, which keeps later pieces
        // where the layout put them.
        penX += p.adv;
      }
    }
  }
  return out;
}

TextMeasure TextRaster::Describe(const Layout& L) {
  TextMeasure m;
  const bool anyInk = std::any_of(L.lines.begin(), L.lines.end(), [](const Line& l) { return !l.pieces.empty(); });
  if (!anyInk) return m;
  m.w = L.contentW + 2 * L.outline;
  m.h = L.contentH + 2 * L.outline;
  for (const Line& line : L.lines) {
    std::u32string t;
    // Rebuilt from the pieces, so trailing spaces are gone and tabs appear as four spaces; a blank
    // line between others gives an empty string.
    for (const Piece& p : line.pieces) t += std::u32string_view(L.text).substr(p.begin, p.end - p.begin);
    m.lines.push_back(EncodeUtf8(t));
  }
  return m;
}

// The whole string becomes one span without passing through ParseRichText, so tags are drawn as
// written.
RasterText TextRaster::Render(const std::string& utf8, const TextStyle& style) {
  return Draw(Build({{utf8, style.color, style.bold, style.sizePx}}, style), style);
}

RasterText TextRaster::RenderRich(const std::string& markup, const TextStyle& style) {
  return Draw(Build(ParseRichText(markup, style), style), style);
}

// Builds the same layout as Render for the same arguments, but draws nothing. The size is reported
// even where Draw would refuse a raster over kMaxSidePx.
TextMeasure TextRaster::Measure(const std::string& utf8, const TextStyle& style) {
  return Describe(Build({{utf8, style.color, style.bold, style.sizePx}}, style));
}

TextMeasure TextRaster::MeasureRich(const std::string& markup, const TextStyle& style) {
  return Describe(Build(ParseRichText(markup, style), style));
}

}  // namespace vt::ui
