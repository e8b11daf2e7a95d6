// The interface draw list: order, placement, pictures, and the text-label
// texture cache (raster calls counted through the collector's raster seam).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "platform/ui/on_screen_label.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_collector.h"
#include "support/temp_folder.h"
#include "ui_test_support.h"

namespace vt {
namespace {

using uitest::ExpectRect;
using uitest::Place;

// Textures kept in a table; pictures are "loaded" with sizes set by the test.
class RecordingTextures : public UITextures {
 public:
  std::map<render::TextureId, render::TexSize> live;
  std::map<std::string, render::TexSize> pictureSizes;  // by file name ending
  int creates = 0, updates = 0, destroys = 0, loads = 0;

  render::TextureId LoadPicture(const std::string& file) override {
    ++loads;
    for (auto& [ending, size] : pictureSizes)
      if (file.ends_with(ending)) return Add(size);
    return 0;
  }
  render::TextureId Create(int w, int h, const uint8_t*) override {
    ++creates;
    return Add({w, h});
  }
  bool Update(render::TextureId id, int w, int h, const uint8_t*) override {
    if (!live.count(id)) return false;
    ++updates;
    live[id] = {w, h};
    return true;
  }
  void Destroy(render::TextureId id) override { destroys += int(live.erase(id)); }
  render::TexSize Size(render::TextureId id) const override {
    auto it = live.find(id);
    return it == live.end() ? render::TexSize{} : it->second;
  }

 private:
  render::TextureId Add(render::TexSize s) {
    live[next_] = s;
    return next_++;
  }
  render::TextureId next_ = 1;
};

// A raster whose block is 10 px per byte wide and one font size high.
struct FakeRaster {
  std::vector<std::pair<std::string, ui::TextStyle>> calls;
  UITextRasterFn Fn() {
    return [this](const std::string& text, const ui::TextStyle& style, bool) {
      calls.push_back({text, style});
      ui::RasterText r;
      r.w = int(text.size()) * 10;
      r.h = int(style.sizePx);
      r.rgba.assign(size_t(r.w) * size_t(r.h) * 4, 255);
      return r;
    };
  }
};

class UICollectorTest : public uitest::UIFixture {
 protected:
  RecordingTextures tex;
  FakeRaster raster;
  UICollector collector{raster.Fn()};
  std::vector<render::UIDraw> draws;

  std::vector<render::UIDraw>& Collect() {
    draws.clear();
    collector.Collect(draws, tex);
    return draws;
  }

  Text* Label(const std::string& name, GameObject* parent, const Place& p, const std::string& text) {
    auto* t = Element(name, parent, p)->AddComponent<Text>();
    t->text = text;
    t->fontSize = 32;
    return t;
  }
};

TEST_F(UICollectorTest, DrawsCanvasesBackToFrontAndTreesInHierarchyOrder) {
  GameObject* top = MakeCanvas("Top", 1);
  Panel("OnTop", top, {.size = {10, 10}})->GetComponent<Image>()->color = {0, 0, 1, 1};
  GameObject* back = Panel("Back", canvas, {.size = {400, 400}});
  back->GetComponent<Image>()->color = {1, 0, 0, 1};
  back->GetComponent<Image>()->SetColor("_BaseColor", {0.5f, 1, 1, 0.5f});
  Label("Caption", back, {.size = {200, 100}}, "Hi");
  GameObject* hidden = Panel("Hidden", canvas, {.size = {50, 50}});
  hidden->SetActive(false);
  Panel("Disabled", canvas, {.size = {50, 50}})->GetComponent<Image>()->SetEnabled(false);
  GameObject* toggle = Panel("Toggle", canvas, {.pos = {300, 0}, .size = {60, 60}});
  GameObject* check = Panel("Check", toggle, {.size = {40, 40}});
  auto* t = toggle->AddComponent<Toggle>();
  t->graphic = check;
  t->SetIsOnWithoutNotify(true);
  t->SetIsOnWithoutNotify(false);  // checkmark faded out: not drawn

  auto& d = Collect();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].tex, 0u);  // no sprite: a solid rectangle
  ExpectRect(d[0].rect, {340, 760, 400, 400});
  EXPECT_EQ(d[0].color, (Color{0.5f, 0, 0, 0.5f}));  // colour times the material colour
  EXPECT_NE(d[1].tex, 0u);                           // the caption's texture, over its panel
  ExpectRect(d[2].rect, {810, 930, 60, 60}, "toggle background");
  EXPECT_EQ(d[3].color, (Color{0, 0, 1, 1}));  // the higher canvas last
}

TEST_F(UICollectorTest, CanvasesBehindTheWorldGoToTheirOwnList) {
  GameObject* back = MakeCanvas("Back", -100);
  back->GetComponent<Canvas>()->behindWorld = true;
  Panel("Picture", back, {.size = {1080, 1920}})->GetComponent<Image>()->color = {0, 1, 0, 1};
  Panel("Front", canvas, {.size = {10, 10}})->GetComponent<Image>()->color = {1, 0, 0, 1};
  std::vector<render::UIDraw> front, behind;
  collector.Collect(front, tex, &behind);
  ASSERT_EQ(behind.size(), 1u);
  EXPECT_EQ(behind[0].color, (Color{0, 1, 0, 1}));
  ExpectRect(behind[0].rect, {0, 0, 1080, 1920});
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].color, (Color{1, 0, 0, 1}));
  // Without a list of its own, a background canvas is drawn in its order like any other.
  auto& all = Collect();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].color, (Color{0, 1, 0, 1}));
}

TEST_F(UICollectorTest, TextSitsInItsRectangleByAlignment) {
  struct Case {
    TextAnchor anchor;
    Vec2 corner;  // lower-left of a 20×32 block in the rect (440, 910, 200, 100)
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, {440, 978}},   {TextAnchor::MiddleCenter, {530, 944}},
      {TextAnchor::LowerRight, {620, 910}},  {TextAnchor::MiddleRight, {620, 944}},
      {TextAnchor::UpperCenter, {530, 978}},
  };
  Text* t = Label("T", canvas, {.size = {200, 100}}, "ab");
  for (const Case& c : cases) {
    t->alignment = c.anchor;
    auto& d = Collect();
    ASSERT_EQ(d.size(), 1u);
    ExpectRect(d[0].rect, {c.corner.x, c.corner.y, 20, 32}, EnumName(c.anchor));
  }
  // The raster aligns lines the same way and wraps at the rectangle's width.
  EXPECT_EQ(raster.calls.back().second.align, ui::Align::Center);
  EXPECT_EQ(raster.calls.back().second.maxWidthPx, 200);
  EXPECT_TRUE(raster.calls.back().second.wrap);

  // Scaled labels are drawn scaled, not rasterised again at another size.
  size_t before = raster.calls.size();
  t->gameObject()->transform().SetLocalScale({2, 2, 1});
  t->alignment = TextAnchor::LowerCenter;
  auto& d = Collect();
  EXPECT_EQ(raster.calls.size(), before);
  ExpectRect(d[0].rect, {520, 860, 40, 64});
}

TEST_F(UICollectorTest, LabelTexturesAreRasterisedOnlyWhenTextOrStyleChanges) {
  Text* t = Label("T", canvas, {.size = {300, 100}}, "Score 1");
  auto* styled = Element("S", canvas, {.size = {300, 100}})->AddComponent<StyledText>();
  styled->text = "<b>Vantor</b>";

  for (int i = 0; i < 5; ++i) {
    w.Frame();
    Collect();
  }
  EXPECT_EQ(collector.rasterCalls(), 2);
  EXPECT_EQ(tex.creates, 2);
  render::TextureId labelTex = draws[0].tex;

  struct Step {
    const char* what;
    std::function<void()> change;
    int newRasters;
  };
  const Step steps[] = {
      {"plain colour is a tint",
       [&] {
         t->color = {1, 0, 0, 0.5f};
       },
       0},
      {"fade", [&] { t->SetCanvasAlpha(0.5f); }, 0},
      {"new text", [&] { t->text = "Score 2"; }, 1},
      {"font size", [&] { t->fontSize = 40; }, 1},
      {"bold", [&] { t->bold = true; }, 1},
      {"alignment column", [&] { t->alignment = TextAnchor::UpperRight; }, 1},
      {"alignment row only moves the block", [&] { t->alignment = TextAnchor::LowerRight; }, 0},
      {"wrap width", [&] { t->GetComponent<RectTransform>()->sizeDelta.x = 320; }, 1},
      {"height", [&] { t->GetComponent<RectTransform>()->sizeDelta.y = 50; }, 0},
      {"no wrap", [&] { t->wrap = false; }, 1},
      {"width without wrap", [&] { t->GetComponent<RectTransform>()->sizeDelta.x = 100; }, 0},
      {"styled base colour goes into the raster",
       [&] {
         styled->color = {0, 1, 0, 1};
       },
       1},
      {"styled fade does not",
       [&] {
         styled->color = {0, 1, 0, 0.25f};
       },
       0},
  };
  for (const Step& s : steps) {
    int before = collector.rasterCalls();
    s.change();
    for (int i = 0; i < 3; ++i) Collect();
    EXPECT_EQ(collector.rasterCalls() - before, s.newRasters) << s.what;
  }
  EXPECT_EQ(tex.creates, 2);  // changes update the label's texture in place
  EXPECT_EQ(draws[0].tex, labelTex);
  EXPECT_EQ(draws[0].color, (Color{1, 0, 0, 0.25f}));
  EXPECT_EQ(draws[1].color, (Color{1, 1, 1, 0.25f}));

  // A label's texture lives as long as its component.
  w.Destroy(t);
  Collect();
  EXPECT_EQ(tex.live.count(labelTex), 0u);
  EXPECT_EQ(tex.live.size(), 1u);
  collector.ReleaseTextures(tex);
  EXPECT_TRUE(tex.live.empty());
}

TEST_F(UICollectorTest, PicturesLoadOnceAndMissingOnesReportOnce) {
  namespace fs = std::filesystem;
  vt::testing::TempFolder dir("vantor-ui");
  fs::create_directories(dir / "Image/UI");
  std::ofstream(dir / "Image/UI/Wide.png") << "png";  // the recording textures never read it
  Resources::SetRoot(dir.string());                   // this world's root only
  tex.pictureSizes["Image/UI/Wide.png"] = {200, 100};

  auto* wide = Panel("Wide", canvas, {.size = {100, 100}})->GetComponent<Image>();
  wide->sprite = "Image/UI/Wide";
  auto* missing = Panel("Missing", canvas, {.size = {100, 100}})->GetComponent<Image>();
  missing->sprite = "Image/UI/Nowhere";

  LogCapture log;
  Collect();
  Collect();
  ASSERT_EQ(draws.size(), 1u);  // a missing picture draws nothing
  EXPECT_EQ(tex.loads, 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Image/UI/Nowhere"));
  ExpectRect(draws[0].rect, {490, 910, 100, 100});

  wide->preserveAspect = true;
  Collect();
  ExpectRect(draws[0].rect, {490, 935, 100, 50});
  wide->GetComponent<RectTransform>()->pivot = {0.5f, 0};  // the spare room goes where the pivot says
  Collect();
  ExpectRect(draws[0].rect, {490, 960, 100, 50});

  // A mirrored element samples its picture mirrored.
  wide->transform().SetLocalScale({-1, 1, 1});
  Collect();
  EXPECT_FLOAT_EQ(draws[0].uv.w, -1);
}

TEST_F(UICollectorTest, ImmediateLabelsLastOneFrameAndShareTextures) {
  Panel("Back", canvas, {.size = {10, 10}});
  LabelStyle style{.fontSize = 24, .color = {1, 0.92156863f, 0.015686275f, 1}};
  Rect r = OnScreenLabel::FromTopLeft(10, 10, 100, 30);
  ExpectRect(r, {10, 1880, 100, 30});

  w.Frame();
  OnScreenLabel::Draw(r, "FPS: 60", style);
  Collect();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1].color, style.color);         // over every canvas
  ExpectRect(draws[1].rect, {10, 1886, 70, 24});  // at the top of its rectangle
  Collect();                                      // a second picture of the same frame shows it again
  EXPECT_EQ(draws.size(), 2u);

  w.Frame();  // nobody draws it this frame
  Collect();
  EXPECT_EQ(draws.size(), 1u);

  for (int i = 0; i < 10; ++i) {
    w.Frame();
    OnScreenLabel::Draw(r, i % 2 ? "FPS: 59" : "FPS: 60", style);
    Collect();
  }
  EXPECT_EQ(collector.rasterCalls(), 2);  // one per distinct text
  EXPECT_EQ(tex.live.size(), 2u);

  w.Frame();
  for (uint64_t i = 0; i <= UICollector::kImmediateKeepCollections + 1; ++i) Collect();
  EXPECT_TRUE(tex.live.empty());  // unused label textures are let go
}

}  // namespace
}  // namespace vt
