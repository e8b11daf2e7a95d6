// Text rasters: font fallback, sizes, wrapping, alignment, rich tags, outlines and failure paths.
#include "platform/ui/text_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/temp_folder.h"

namespace vt::ui {
namespace {

// Tests text drawing through TextRaster and FontSet against the fonts in the content folder. The
// fixture opens two font sets for a whole suite and gives the two-face set to a new raster for
// each test, while a log hook collects messages so tests can count how often a failure is
// reported. Most tests render or measure a string and read the alpha channel back as ink boxes or
// coverage, so they check geometry and not stored images. The sets are shared, so faces opened and
// fonts cached by one test are still there for the next. Tests about lazy opening or damaged files
// open a set of their own.
const std::string kContent = std::string(VANTOR_SOURCE_DIR) + "/content";

struct LogLine {
  // 1 is a warning and 2 an error; Errors() counts level 2 alone.
  int level;
  std::string text;
};

// Starts inverted, with the minimums at 2^30 and the maximums at -1, so the first ink pixel sets
// all four edges through min and max. That is why Empty can look at x1 alone. CenterX means
// nothing on an empty box, so check Empty first.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
  bool Empty() const { return x1 < 0; }
  float CenterX() const { return (x0 + x1) * 0.5f; }
};

// Looks at alpha and ignores colour, because clear pixels can carry a colour too. The default
// threshold counts pixels at least about half covered, so faint antialiased edges do not widen the
// box.
InkBox Ink(const RasterText& r, int threshold = 128) {
  InkBox b;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if (r.rgba[(static_cast<size_t>(y) * r.w + x) * 4 + 3] >= threshold) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

// Clears the alpha outside the columns in a copy and lets Ink scan the rest. The box therefore
// stays in the coordinates of the whole raster and can be compared with its baseline or with
// another column range.
InkBox InkIn(const RasterText& r, int fromX, int toX) {  // columns [fromX, toX)
  RasterText part = r;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if (x < fromX || x >= toX) part.rgba[(static_cast<size_t>(y) * r.w + x) * 4 + 3] = 0;
  return Ink(part);
}

// Sums alpha in units of fully opaque pixels: two pixels with alpha 255 and 51 give 1.2. Starting
// at byte 3 and stepping by 4 visits just the alpha bytes, and an empty raster gives 0.
double Coverage(const RasterText& r) {
  double sum = 0;
  for (size_t i = 3; i < r.rgba.size(); i += 4) sum += r.rgba[i] / 255.0;
  return sum;
}

// Points at the R, G, B and A bytes of one pixel in tightly packed rows. There is no bounds check,
// and the pointer is valid only while the raster's buffer is.
const uint8_t* Px(const RasterText& r, int x, int y) { return &r.rgba[(static_cast<size_t>(y) * r.w + x) * 4]; }

class TextRasterTest : public ::testing::Test {
 protected:
  // Runs before any fixture object exists, so messages logged here do not reach log_.
  // FontFolderTest inherits this function and the same statics, so the sets are opened again for
  // that suite.
  static void SetUpTestSuite() {
    fonts_ = FontSet::Open(kContent);
    dejavuOnly_ = FontSet::Open(kContent, {{.file = "DejaVuSans.ttf", .index = 0, .boldFile = "DejaVuSans-Bold.ttf"}});
  }
  static void TearDownTestSuite() {
    fonts_.reset();
    dejavuOnly_.reset();
  }
  void SetUp() override {
    // The hook holds this, and GoogleTest makes a new fixture for each test, so TearDown has to
    // remove the hook before the object goes away.
    SetTextLogHook([this](int level, const std::string& text) { log_.push_back({level, text}); });
    // The count includes faces that are not opened yet. A failed assertion here skips the test
    // body, so tests can use face indexes 0 and 1 freely.
    ASSERT_EQ(fonts_->FaceCount(), 2) << "bundled fonts missing from " << kContent << "/Fonts";
  }
  void TearDown() override { SetTextLogHook(nullptr); }

  int Errors() const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [](const LogLine& l) { return l.level == 2; }));
  }

  static inline std::shared_ptr<FontSet> fonts_, dejavuOnly_;
  // Initialised for each fixture object, which happens after SetUpTestSuite has filled fonts_.
  TextRaster raster_{fonts_};
  std::vector<LogLine> log_;
};

// ---------------------------------------------------------------- Fonts and fallback

TEST_F(TextRasterTest, BundledFacesAreTheExpectedFamilies) {
  EXPECT_EQ(fonts_->FamilyName(0), "DejaVu Sans");
  EXPECT_EQ(fonts_->FamilyName(1), "WenQuanYi Micro Hei");
  EXPECT_TRUE(log_.empty());
}

// The Chinese face is 5 MB: a set opens it only when a code point DejaVu lacks
// first asks for it, and text drawn then is what a set with it open draws.
TEST_F(TextRasterTest, ChineseFaceOpensOnlyWhenTextNeedsIt) {
  // A new set is needed because an earlier test may already have made fonts_ open face 1.
  auto lazy = FontSet::Open(kContent);
  TextRaster raster(lazy);
  const std::vector<std::string> latin = {"Vantor", "Café Ünder 12:30 — “quoted” ©",
                                          "<b>Wall</b> <color=#ff0000>red</color>", ""};
  for (const std::string& text : latin) {
    SCOPED_TRACE(text);
    raster.Render(text, {.sizePx = 20});
    raster.Measure(text, {.sizePx = 20});
    EXPECT_FALSE(lazy->FaceOpened(1));
  }
  EXPECT_TRUE(lazy->FaceOpened(0));

  const RasterText mixed = raster.Render("Vantor 变身", {.sizePx = 20});
  EXPECT_TRUE(lazy->FaceOpened(1));
  EXPECT_EQ(lazy->FamilyName(1), "WenQuanYi Micro Hei");
  const RasterText expected = raster_.Render("Vantor 变身", {.sizePx = 20});
  ASSERT_FALSE(mixed.Empty());
  EXPECT_EQ(mixed.w, expected.w);
  EXPECT_EQ(mixed.h, expected.h);
  EXPECT_TRUE(mixed.rgba == expected.rgba);
  EXPECT_FALSE(InkIn(mixed, mixed.w * 3 / 4, mixed.w).Empty());  // the Chinese glyphs have ink
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextRasterTest, ItemizeGivesEachRunTheFirstFaceThatHasIt) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> runs;  // run text, face
  };
  // Faces are tried in index order, but a space stays in the run before it: in "变身 Vantor" it
  // belongs to face 1 although face 0 serves it in "Vantor ". Full-width punctuation goes to face
  // 1, which splits "变身，OK！" into three runs.
  const std::vector<Case> cases = {
      {"Vantor", {{"Vantor", 0}}},
      {"无法加载", {{"无法加载", 1}}},
      {"Vantor 变身", {{"Vantor ", 0}, {"变身", 1}}},
      {"变身 Vantor", {{"变身 ", 1}, {"Vantor", 0}}},
      {"变身，OK！", {{"变身，", 1}, {"OK", 0}, {"！", 1}}},
      {"e\u0301t\u00e9", {{"e\u0301t\u00e9", 0}}},  // the combining accent stays with its letter
  };
  for (const Case& c : cases) {
    const std::u32string text = DecodeUtf8(c.text);
    const auto runs = fonts_->Itemize(text, false);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < runs.size(); ++i) {
      // begin and end count code points, with end exclusive, so the slice is taken from the
      // decoded text and encoded again for comparison.
      EXPECT_EQ(EncodeUtf8(text.substr(runs[i].begin, runs[i].end - runs[i].begin)), c.runs[i].first) << c.text;
      EXPECT_EQ(runs[i].face, c.runs[i].second) << c.text;
      EXPECT_EQ(runs[i].missing, 0) << c.text;
    }
  }
}

TEST_F(TextRasterTest, ChineseNeedsTheCjkFace) {
  const std::u32string text = U"无法加载";
  for (char32_t cp : text) {
    EXPECT_FALSE(dejavuOnly_->Provides(0, cp, false));
    EXPECT_TRUE(fonts_->Provides(1, cp, false));
  }
  // missing counts the code points in the run that no face in the set provides, here all four
  // ideographs.
  EXPECT_EQ(dejavuOnly_->Itemize(text, false).at(0).missing, 4);

  // Without the CJK face every character is the same missing-glyph box;
  // with it each character has its own shape.
  TextRaster dejavu(dejavuOnly_);
  const TextStyle style{.sizePx = 32};
  const RasterText boxA = dejavu.Render("无", style), boxB = dejavu.Render("法", style);
  const RasterText realA = raster_.Render("无", style), realB = raster_.Render("法", style);
  ASSERT_FALSE(realA.Empty());
  ASSERT_FALSE(realB.Empty());
  EXPECT_GT(Coverage(realA), 20);
  EXPECT_EQ(boxA.rgba, boxB.rgba);
  EXPECT_NE(realA.rgba, realB.rgba);
  EXPECT_NE(realA.rgba, boxA.rgba);
}

TEST_F(TextRasterTest, RunsOfDifferentSizesAndFontsShareOneBaseline) {
  const RasterText r = raster_.RenderRich("<size=40>x</size><size=20>x口</size>", {.sizePx = 24});
  // Measuring each piece alone gives the columns where the pieces meet, so InkIn can separate
  // them. The first split is the width of the 40 px x, the second adds the 20 px x, and the
  // ideograph takes the rest.
  const int split1 = raster_.Measure("x", {.sizePx = 40}).w;
  const int split2 = split1 + raster_.Measure("x", {.sizePx = 20}).w;
  const InkBox big = InkIn(r, 0, split1), small = InkIn(r, split1, split2), cjk = InkIn(r, split2, r.w);
  ASSERT_FALSE(big.Empty() || small.Empty() || cjk.Empty());
  // y1 is inclusive and the baseline is the row just below the letters, so an x ends at baseline -
  // 1. The ideograph gets a wider tolerance below because its strokes need not end exactly there.
  EXPECT_NEAR(big.y1, r.baseline - 1, 1);
  EXPECT_NEAR(small.y1, r.baseline - 1, 1);
  EXPECT_GT(small.y0, big.y0 + 5);  // the small x is shorter, not hung from the top
  EXPECT_NEAR(cjk.y1, r.baseline, 4);
  EXPECT_LT(cjk.y0, small.y0);  // an ideograph is taller than an x of its size
}

// ---------------------------------------------------------------- Size and coverage

TEST_F(TextRasterTest, LatinHasInkAndASizeThatFollowsThePixelSize) {
  int width32 = 0;
  for (float px : {16.0f, 32.0f, 64.0f}) {
    const RasterText r = raster_.Render("Vantor", {.sizePx = px});
    ASSERT_FALSE(r.Empty()) << px;
    ASSERT_EQ(r.rgba.size(), static_cast<size_t>(r.w) * r.h * 4);
    EXPECT_GE(r.h, px) << px;
    EXPECT_LE(r.h, px * 1.4f) << px;
    EXPECT_GT(r.w, px * 2.5f) << px;  // six letters, each roughly half an em or wider
    EXPECT_LT(r.w, px * 5.0f) << px;
    EXPECT_GT(Coverage(r), r.w * r.h * 0.05) << px;
    const InkBox ink = Ink(r);
    EXPECT_GT(ink.y1 - ink.y0, px * 0.6f) << px;  // cap height
    EXPECT_LE(ink.y1, r.baseline) << px;          // nothing in "Vantor" descends
    // The sizes must stay in ascending order, because the 64 px pass compares against this value.
    // A width of 100 at 32 px allows 190 to 210 at 64 px.
    if (px == 32) width32 = r.w;
    if (px == 64) {
      EXPECT_NEAR(r.w, 2.0 * width32, 0.1 * width32);
    }
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextRasterTest, MeasureMatchesRender) {
  // Wrapping, an outline and two faces are combined so that Measure has to break lines and add the
  // outline's padding exactly as Render does.
  const TextStyle style{.sizePx = 22, .wrap = true, .maxWidthPx = 150, .outlinePx = 2};
  const std::string text = "Vantor 变身 device ready to go";
  const RasterText r = raster_.Render(text, style);
  const TextMeasure m = raster_.Measure(text, style);
  EXPECT_EQ(m.w, r.w);
  EXPECT_EQ(m.h, r.h);
}

TEST_F(TextRasterTest, NothingToDrawGivesAnEmptyRasterQuietly) {
  for (const char* text : {"", " ", "   ", "\n", "\t\t"}) {
    // White space takes up width but has no ink, and the result is a raster without a buffer, not
    // a transparent one. Callers must check Empty before they index rgba.
    const RasterText r = raster_.Render(text, {});
    EXPECT_TRUE(r.Empty()) << '"' << text << '"';
    EXPECT_TRUE(r.rgba.empty());
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextRasterTest, BadInputFailsSoft) {
  // Broken UTF-8 draws replacement characters.
  EXPECT_GT(Coverage(raster_.Render("ok\xff\xfe\xc3", {})), 0);
  // Sizes outside the range warn and clamp.
  for (float px : {0.0f, -5.0f, 1e9f, std::nanf("")}) {
    // Cleared on each pass so that the count below belongs to one render. NaN is among the sizes
    // because every ordered comparison with it is false, so a plain min and max clamp could let it
    // through.
    log_.clear();
    const RasterText r = raster_.Render("A", {.sizePx = px});
    EXPECT_FALSE(r.Empty()) << px;
    EXPECT_LE(r.h, FontSet::kMaxPx * 2) << px;
    ASSERT_EQ(log_.size(), 1u) << px;
    EXPECT_EQ(log_[0].level, 1);
  }
  // A raster past the size limit is refused with one error.
  log_.clear();
  // Without wrapping this is one line: even at half an em per letter it would be 600 * 32 = 19200
  // pixels wide.
  const RasterText huge = raster_.Render(std::string(600, 'W'), {.sizePx = 64});
  EXPECT_TRUE(huge.Empty());
  EXPECT_EQ(Errors(), 1);
}

TEST_F(TextRasterTest, DecodeUtf8ReplacesEachBadByte) {
  // A bad byte becomes one U+FFFD and decoding resumes at the very next byte. For E5 8F the lead
  // byte asks for three bytes and finds two, so it is replaced, and then 8F is replaced as a stray
  // continuation byte.
  const std::vector<std::pair<std::string, std::u32string>> cases = {
      {"a\xe5\x8f\x98z", U"a变z"},
      {"\xff", U"\uFFFD"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong '/'
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xe5\x8f", U"\uFFFD\uFFFD"},            // cut short
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(DecodeUtf8(in), want) << in;
  EXPECT_EQ(EncodeUtf8(U"Vantor 变身 \U0001F600"), "Vantor 变身 \xf0\x9f\x98\x80");
}

// ---------------------------------------------------------------- Line breaking

TEST_F(TextRasterTest, WrappingToAWidthGivesMoreLinesThatFit) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The last case has no space to break at, so it fits the width only if the word itself is split.
  const std::vector<Case> cases = {
      {"latin", "The quick brown fox jumps over the lazy dog near the river bank"},
      {"cjk", "变身器无法加载请稍后再试变身器无法加载请稍后再试"},
      {"mixed", "Vantor 变身器无法加载 please try again 请稍后再试"},
      {"one long word", "Supercalifragilisticexpialidocious"},
  };
  constexpr int kWidth = 160;
  for (const Case& c : cases) {
    const TextStyle one{.sizePx = 24};
    const TextStyle wrapped{.sizePx = 24, .wrap = true, .maxWidthPx = kWidth};
    const TextMeasure single = raster_.Measure(c.text, one);
    const TextMeasure m = raster_.Measure(c.text, wrapped);
    ASSERT_EQ(single.lines.size(), 1u) << c.name;
    ASSERT_GT(single.w, kWidth) << c.name;
    EXPECT_GT(m.lines.size(), 1u) << c.name;
    EXPECT_GT(m.h, single.h) << c.name;
    // Wrapped text reports the full width it was given, not the width of its longest line.
    EXPECT_EQ(m.w, kWidth) << c.name;

    std::string joined, original;
    for (const std::string& line : m.lines) {
      EXPECT_FALSE(line.empty()) << c.name;
      EXPECT_NE(line.back(), ' ') << c.name;
      EXPECT_NE(line.front(), ' ') << c.name;
      // Each line is measured again without wrapping, since the block's own width would hide a
      // line that is too long.
      EXPECT_LE(raster_.Measure(line, one).w, kWidth) << c.name << ": " << line;
      joined += line;
    }
    for (char ch : c.text)
      if (ch != ' ') original += ch;
    // Spaces at a break are dropped from the lines, so both sides are compared without spaces.
    // Filtering byte by byte is fine because no multi-byte UTF-8 sequence contains the byte of a
    // space.
    std::erase(joined, ' ');
    EXPECT_EQ(joined, original) << c.name << ": no character lost or repeated";

    const RasterText r = raster_.Render(c.text, wrapped);
    EXPECT_EQ(r.w, kWidth) << c.name;
    EXPECT_EQ(r.h, m.h) << c.name;
  }
  // Chinese may break anywhere, so it fills the rest of a line after a Latin word.
  const TextMeasure m = raster_.Measure("Vantor 变身器无法加载", {.sizePx = 24, .wrap = true, .maxWidthPx = kWidth});
  ASSERT_EQ(m.lines.size(), 2u);
  EXPECT_TRUE(m.lines[0].starts_with("Vantor 变身")) << m.lines[0];
}

TEST_F(TextRasterTest, LatinBreaksOnlyBetweenWords) {
  const std::set<std::string> words{"alpha", "beta", "gamma", "delta"};
  for (int width = 100; width <= 300; width += 10) {  // the widest word fits from 100 px on
    const TextMeasure m = raster_.Measure("alpha beta gamma delta", {.sizePx = 24, .wrap = true, .maxWidthPx = width});
    for (const std::string& line : m.lines) {
      // Splitting at white space exposes a word broken in the middle: a fragment such as "gam" is
      // not in the set.
      std::istringstream in(line);
      for (std::string word; in >> word;) EXPECT_TRUE(words.count(word)) << "width " << width << ": " << line;
    }
  }
}

TEST_F(TextRasterTest, ClosingPunctuationNeverStartsALine) {
  const std::string text = "变身器，无法加载。请稍后，再试！好的";
  // Two 20 px characters take about 40 px, so from 45 px on a character and the mark after it fit
  // on one line. The small steps move the break points across the marks.
  for (int width = 45; width <= 300; width += 3) {  // every unbreakable pair fits
    const TextMeasure m = raster_.Measure(text, {.sizePx = 20, .wrap = true, .maxWidthPx = width});
    // Starts at the second line, because the first one begins where the text does and not at a
    // break.
    for (size_t i = 1; i < m.lines.size(); ++i)
      for (const char* mark : {"，", "。", "！"})
        EXPECT_FALSE(m.lines[i].starts_with(mark)) << "width " << width << ": " << m.lines[i];
  }
}

TEST_F(TextRasterTest, NewlinesAlwaysBreak) {
  const TextStyle style{.sizePx = 20};
  const TextMeasure m = raster_.Measure("one\ntwo\n\nfour", style);
  // The blank line is kept as an empty string, so it still takes up height. The next check shows
  // that a carriage return and line feed together make one break.
  EXPECT_EQ(m.lines, (std::vector<std::string>{"one", "two", "", "four"}));
  EXPECT_EQ(raster_.Measure("one\r\ntwo", style).lines, (std::vector<std::string>{"one", "two"}));
  const TextMeasure spaced = raster_.Measure("one\ntwo\n\nfour", {.sizePx = 20, .lineSpacing = 2.0f});
  // Four lines have three gaps. If doubling the spacing adds at least 20 px to each, the block
  // grows by 60 px, clear of the 40 asked for.
  EXPECT_GT(spaced.h, m.h + 2 * 20);
}

TEST_F(TextRasterTest, WithoutWrapALongLineStaysWhole) {
  // Without wrapping, maxWidthPx is just the box to align in: longer text runs past it, while
  // shorter text is padded out to it, as the alignment test relies on.
  const TextMeasure m = raster_.Measure("a line that is far wider than the box", {.sizePx = 24, .maxWidthPx = 100});
  EXPECT_EQ(m.lines.size(), 1u);
  EXPECT_GT(m.w, 100);
}

// ---------------------------------------------------------------- Alignment

TEST_F(TextRasterTest, ShortLineIsPlacedByAlignment) {
  struct Case {
    Align align;
    float expectedCenter;  // of the short line's ink, as a fraction of the width
  };
  for (const Case& c : {Case{Align::Left, 0.0f}, Case{Align::Center, 0.5f}, Case{Align::Right, 1.0f}}) {
    const RasterText r = raster_.Render("IIIIIIIIIIII\nI", {.sizePx = 32, .align = c.align, .maxWidthPx = 300});
    ASSERT_EQ(r.w, 300);
    // The ink of the second line only.
    RasterText second = r;
    // The two lines are equally high, so clearing the upper half and two more rows removes the ink
    // of the long first line, which would otherwise set the box.
    for (int y = 0; y < r.h / 2 + 2; ++y)
      for (int x = 0; x < r.w; ++x) second.rgba[(static_cast<size_t>(y) * r.w + x) * 4 + 3] = 0;
    const InkBox ink = Ink(second);
    ASSERT_FALSE(ink.Empty());
    // For Left and Right the target is the edge itself, column 0 or 299, while the glyph's centre
    // lies half its width and a side bearing further in. The tolerance has to cover that distance.
    const float margin = ink.x1 - ink.x0 + 12;  // the glyph's own width and side bearings
    EXPECT_NEAR(ink.CenterX(), c.expectedCenter * (r.w - 1), margin) << kAlignNames[int(c.align)];
  }
}

// ---------------------------------------------------------------- Rich text

TEST_F(TextRasterTest, ColourTagColoursOnlyItsSpan) {
  const TextStyle style{.sizePx = 32, .color = {0, 0, 1, 1}};
  const RasterText r = raster_.RenderRich("<color=#FF0000>HHH</color>HHH", style);
  // Colour does not change how far letters advance, so the width of three letters in the base
  // style is where the colour changes.
  const int split = raster_.Measure("HHH", style).w;
  int red = 0, blue = 0, wrong = 0;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const uint8_t* p = Px(r, x, y);
      // Only nearly opaque pixels are judged, and the loop also ignores two columns on either side
      // of the split, where rounding could put either colour.
      if (p[3] < 250) continue;
      const bool isRed = p[0] == 255 && p[1] == 0 && p[2] == 0;
      const bool isBlue = p[0] == 0 && p[1] == 0 && p[2] == 255;
      if (x < split - 2) {
        red += isRed;
        wrong += !isRed;
      } else if (x > split + 2) {
        blue += isBlue;
        wrong += !isBlue;
      }
    }
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 50);
  EXPECT_EQ(wrong, 0);
  // Straight alpha: a clear pixel keeps the base colour, so edges filter cleanly.
  EXPECT_EQ(Px(r, 0, 0)[3], 0);
  EXPECT_EQ(Px(r, 0, 0)[2], 255);
}

TEST_F(TextRasterTest, BoldAndSizeTags) {
  const TextStyle style{.sizePx = 24};
  const RasterText plain = raster_.Render("W变", style);
  const RasterText boldTag = raster_.RenderRich("<b>W变</b>", style);
  const RasterText boldStyle = raster_.Render("W变", {.sizePx = 24, .bold = true});
  EXPECT_GT(Coverage(boldTag), Coverage(plain) * 1.15);
  EXPECT_EQ(boldTag.rgba, boldStyle.rgba);

  const RasterText big = raster_.RenderRich("a<size=48>A</size>a", style);
  // One larger letter raises the whole line. The factor stays below the 2 that 48 against 24 px
  // suggests, because plain also contains an ideograph, whose face may have a different line
  // height.
  EXPECT_GT(big.h, plain.h * 1.6);
  EXPECT_EQ(raster_.MeasureRich("a<size=48>A</size>a", style).lines, (std::vector<std::string>{"aAa"}));
}

TEST_F(TextRasterTest, NestedTagsRestoreTheOuterStyle) {
  const TextStyle base{.sizePx = 20, .color = {1, 1, 1, 1}};
  // A closing tag undoes just the innermost open tag, so "c" returns to red and not to the base
  // white. Adjacent tags with no text between them add no empty span, which is why the count is
  // five. Alpha 80 in hex is 128, hence 128 / 255 below.
  const auto spans =
      ParseRichText("<color=#FF0000>a<color=#00FF0080>b</color>c<b><size=30>d</size></b></color>e", base);
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_EQ(spans[0].text, "a");
  EXPECT_EQ(spans[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(spans[1].text, "b");
  EXPECT_NEAR(spans[1].color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(spans[2].text, "c");
  EXPECT_EQ(spans[2].color, Color(1, 0, 0, 1));
  EXPECT_EQ(spans[3].text, "d");
  EXPECT_TRUE(spans[3].bold);
  EXPECT_FLOAT_EQ(spans[3].sizePx, 30);
  EXPECT_EQ(spans[4].text, "e");
  EXPECT_EQ(spans[4].color, base.color);
  EXPECT_FALSE(spans[4].bold);
  EXPECT_FLOAT_EQ(spans[4].sizePx, 20);
}

TEST_F(TextRasterTest, UnknownOrBrokenTagsShowAsText) {
  // A malformed tag, a closing tag without an opener and an out-of-range size all leave the text
  // as it stands, in a single span. Sizes in tags are rejected here, whereas a size in TextStyle
  // is clamped with a warning.
  for (const std::string markup : {"<i>x</i>", "</b>x", "x</color>", "<color=#GG0000>x", "<color=red>x", "<size=0>x",
                                   "<size=abc>x", "<size=9999>x", "a < b > c", "<b", "<<>>"}) {
    const auto spans = ParseRichText(markup, {});
    ASSERT_EQ(spans.size(), 1u) << markup;
    EXPECT_EQ(spans[0].text, markup);
    EXPECT_EQ(raster_.RenderRich(markup, {}).rgba, raster_.Render(markup, {}).rgba) << markup;
  }
  // A known tag right after a stray '<' still works.
  const auto spans = ParseRichText("<<b>x</b>", {});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].text, "<");
  EXPECT_TRUE(spans[1].bold);
}

// ---------------------------------------------------------------- Outline

TEST_F(TextRasterTest, OutlineSurroundsTheFill) {
  const TextStyle plain{.sizePx = 48, .color = {1, 1, 1, 1}};
  TextStyle outlined = plain;
  outlined.outlinePx = 3;
  outlined.outlineColor = {1, 0, 0, 1};
  const RasterText a = raster_.Render("I", plain), b = raster_.Render("I", outlined);
  // The outline pads every side by its width, so both dimensions grow by 2 * 3 = 6 and the
  // baseline moves down by 3.
  EXPECT_EQ(b.w, a.w + 6);
  EXPECT_EQ(b.h, a.h + 6);
  EXPECT_EQ(b.baseline, a.baseline + 3);

  // Across the stem at mid-height: outline, fill, outline, in that order.
  const InkBox stem = Ink(a);
  // The middle row comes from the plain raster, so it needs the 3 px of padding added to match the
  // outlined one.
  const int y = (stem.y0 + stem.y1) / 2 + 3;
  std::string seen;
  for (int x = 0; x < b.w; ++x) {
    const uint8_t* p = Px(b, x, y);
    if (p[3] < 250) continue;
    // Fill is white and outline red, so the green channel tells them apart: 255 in the fill, 0 in
    // the outline. Runs of the same kind collapse into one letter in seen.
    if (p[1] > 55 && p[1] < 200) continue;  // where fill and outline blend
    const char kind = p[1] >= 200 ? 'F' : 'O';
    if (seen.empty() || seen.back() != kind) seen += kind;
  }
  EXPECT_EQ(seen, "OFO");
  // The outline reaches its width beyond the fill's edge on both sides.
  const InkBox ring = Ink(b);
  // The first 3 is the shift caused by the padding and the second is the reach of the outline.
  // They cancel on the left and add up to 6 on the right.
  EXPECT_NEAR(ring.x0, stem.x0 + 3 - 3, 1);
  EXPECT_NEAR(ring.x1, stem.x1 + 3 + 3, 1);
}

// ---------------------------------------------------------------- Failure paths and the cache

TEST_F(TextRasterTest, MissingFontFolderLogsOneErrorAndRendersNothing) {
  auto none = FontSet::Open("/nonexistent/vantor/content");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].level, 2);
  EXPECT_NE(log_[0].text.find("/nonexistent/vantor/content/Fonts"), std::string::npos) << log_[0].text;
  // Open returns a usable set without faces, not null, so a raster can be built on it and gives
  // empty results without logging again.
  EXPECT_TRUE(none->Empty());

  TextRaster raster(none);
  EXPECT_TRUE(raster.Render("Vantor 变身", {}).Empty());
  EXPECT_TRUE(raster.RenderRich("<b>Vantor</b>", {}).Empty());
  EXPECT_EQ(raster.Measure("Vantor", {}).w, 0);
  EXPECT_EQ(log_.size(), 1u) << "the failure is reported once, at open";
}

// Gives each test its own content root with an empty Fonts folder, so a test decides exactly which
// font files exist and what they contain.
class FontFolderTest : public TextRasterTest {
 protected:
  void SetUp() override {
    // The base step installs the log hook that the tests here count messages with.
    TextRasterTest::SetUp();
    std::filesystem::create_directories(dir_ / "Fonts");
  }
  void Copy(const std::string& name) { std::filesystem::copy_file(kContent + "/Fonts/" + name, dir_ / "Fonts" / name); }
  void Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a font set reads the file.
    std::ofstream(dir_ / "Fonts" / name, std::ios::binary) << bytes;
  }
  vt::testing::TempFolder dir_{"vantor-fonts"};
};

TEST_F(FontFolderTest, BrokenCjkFontLeavesLatinWorking) {
  Copy("DejaVuSans.ttf");
  Copy("DejaVuSans-Bold.ttf");
  Write("wqy-microhei.ttc", "this is not a font file at all");
  auto set = FontSet::Open(dir_.string());
  TextRaster raster(set);
  // The Chinese face is read only when text first needs it, so Latin text never finds it broken.
  EXPECT_GT(Coverage(raster.Render("Vantor", {})), 0);
  EXPECT_EQ(Errors(), 0);
  EXPECT_FALSE(set->FaceOpened(1));

  // This is the first request for face 1, so the broken file is found here. The face is dropped
  // from the set, FaceCount falls from 2 to 1, and both ideographs count as missing.
  EXPECT_EQ(set->Itemize(U"变身", false).at(0).missing, 2);
  ASSERT_EQ(Errors(), 1);
  EXPECT_NE(log_[0].text.find("wqy-microhei.ttc"), std::string::npos);
  ASSERT_EQ(set->FaceCount(), 1);
  EXPECT_FALSE(raster.Render("变身", {}).Empty());  // boxes, not a crash
  // Drawing the same characters again does not report the broken file a second time.
  EXPECT_EQ(Errors(), 1);
}

TEST_F(FontFolderTest, MissingBoldFileFallsBackToEmboldening) {
  Copy("DejaVuSans.ttf");
  auto set = FontSet::Open(dir_.string(), {{.file = "DejaVuSans.ttf", .index = 0, .boldFile = "DejaVuSans-Bold.ttf"}});
  ASSERT_EQ(set->FaceCount(), 1);
  TextRaster raster(set);
  const RasterText plain = raster.Render("Wall", {.sizePx = 32});
  const RasterText bold = raster.Render("Wall", {.sizePx = 32, .bold = true});
  // The extra ink must come from thickening the regular face, since the folder holds no bold file.
  // The single log entry checked next is a warning, as the text is still drawn.
  EXPECT_GT(Coverage(bold), Coverage(plain) * 1.1);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].level, 1);
  EXPECT_NE(log_[0].text.find("DejaVuSans-Bold.ttf"), std::string::npos);
}

TEST_F(TextRasterTest, FontCacheStaysBounded) {
  // Runs through kMaxCachedFonts + 10 sizes, each drawn with two faces, so far more fonts are
  // asked for than the cache may hold. The slack of 2 in the check equals the two faces that one
  // render needs.
  for (int px = 10; px < 20 + static_cast<int>(FontSet::kMaxCachedFonts); ++px) {
    raster_.Render("Vantor 变身", {.sizePx = static_cast<float>(px)});
    EXPECT_LE(fonts_->CachedFonts(), FontSet::kMaxCachedFonts + 2);
  }
  // Size 10 was the first one drawn, so this checks that a font pushed out of the cache can be
  // loaded again.
  EXPECT_FALSE(raster_.Render("Vantor 变身", {.sizePx = 10}).Empty());
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace vt::ui
