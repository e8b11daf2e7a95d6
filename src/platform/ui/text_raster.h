// Text to pixels: line breaking, alignment, outlines and simple rich tags,
// drawn run by run with the font set's fallback chain.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/font.h"

namespace vt::ui {

enum class Align : int32_t { Left, Center, Right };
inline constexpr std::array<std::string_view, 3> kAlignNames{"Left", "Center", "Right"};

struct TextStyle {
  float sizePx = 24;  // em size in pixels
  Color color = Color::White();
  bool bold = false;
  Align align = Align::Left;
  bool wrap = false;
  int maxWidthPx = 0;        // width of the box, outline included; 0 = as wide as the longest line
  float lineSpacing = 1.0f;  // times the font's line height
  Color outlineColor{0, 0, 0, 1};
  int outlinePx = 0;  // 0 = no outline
};

// Straight (not premultiplied) alpha, row 0 at the top. Transparent pixels
// carry the text colour so filtering at glyph edges does not darken them.
struct RasterText {
  int w = 0, h = 0;
  int baseline = 0;  // rows from the top to the first line's baseline
  std::vector<uint8_t> rgba;
  bool Empty() const { return w <= 0 || h <= 0; }
};

struct TextMeasure {
  int w = 0, h = 0;                // what Render would return
  std::vector<std::string> lines;  // the text of each laid-out line, tags removed
};

// A stretch of rich text with one style.
struct TextSpan {
  std::string text;
  Color color;
  bool bold = false;
  float sizePx = 24;
};

// Reads <color=#RRGGBB[AA]>, <b> and <size=N> (pixels) with their closing tags.
// Anything else that looks like a tag, and closers with nothing open, stay as text.
std::vector<TextSpan> ParseRichText(std::string_view markup, const TextStyle& base);

class TextRaster {
 public:
  // Largest raster side; bigger text logs an error and gives an empty raster.
  static constexpr int kMaxSidePx = 8192;

  explicit TextRaster(std::shared_ptr<FontSet> fonts);
  explicit TextRaster(const std::string& contentDir) : TextRaster(FontSet::Open(contentDir)) {}

  RasterText Render(const std::string& utf8, const TextStyle& style);
  RasterText RenderRich(const std::string& markup, const TextStyle& style);
  TextMeasure Measure(const std::string& utf8, const TextStyle& style);
  TextMeasure MeasureRich(const std::string& markup, const TextStyle& style);

  FontSet& Fonts() { return *fonts_; }

 private:
  struct Layout;
  Layout Build(const std::vector<TextSpan>& spans, const TextStyle& style);
  RasterText Draw(const Layout& layout, const TextStyle& style);
  TextMeasure Describe(const Layout& layout);

  std::shared_ptr<FontSet> fonts_;
};

}  // namespace vt::ui
