// The interface drawn for real: pictures from PNG files and labels from the
// content fonts, through the renderer, read back as pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "platform/render/render_test_support.h"
#include "platform/resources/resources.h"
#include "platform/ui/on_screen_label.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_collector.h"
#include "support/temp_folder.h"
#include "ui_test_support.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using render::test::GpuTest;

class UIGpuTest : public GpuTest {
 protected:
  vt::testing::TempFolder dir{"vantor-ui-gpu"};

  // A content folder with the real fonts and a 2×1 picture: green left, blue right.
  void SetUp() override {
    GpuTest::SetUp();
    fs::create_directories(dir / "Image/UI");
    fs::create_symlink(fs::path(VANTOR_SOURCE_DIR) / "content/Fonts", dir / "Fonts");
    const uint8_t px[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(render::WritePng((dir / "Image/UI/Duo.png").string(), px, 2, 1));
  }

  // Pixel at design coordinates (origin bottom-left).
  static std::array<int, 4> At(const render::test::Image& img, int x, int y) { return img.At(x, img.h - 1 - y); }

  // Bright, near-white pixels inside a design rectangle.
  static int WhitePixels(const render::test::Image& img, Rect r) {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x) {
        auto p = At(img, x, y);
        n += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    return n;
  }
};

TEST_F(UIGpuTest, PicturesAndLabelsReachTheScreen) {
  World w;
  Resources::SetRoot(dir.string());
  GameObject* canvas = w.CreateObject("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();

  GameObject* panel = w.CreateObject("Panel", canvas);
  panel->AddComponent<RectTransform>()->sizeDelta = {600, 200};  // x 240..840, y 860..1060
  panel->AddComponent<vt::Image>()->color = {0.8f, 0, 0, 1};
  GameObject* label = w.CreateObject("Label", panel);
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = {0, 0};
  lrt->anchorMax = {1, 1};
  lrt->sizeDelta = {0, 0};
  auto* text = label->AddComponent<Text>();
  text->text = "VANTOR";
  text->fontSize = 96;
  text->alignment = TextAnchor::MiddleCenter;

  GameObject* duo = w.CreateObject("Duo", canvas);
  auto* drt = duo->AddComponent<RectTransform>();
  drt->anchoredPosition = {0, -500};
  drt->sizeDelta = {200, 100};  // x 440..640, y 410..510
  duo->AddComponent<vt::Image>()->sprite = "Image/UI/Duo";

  UICollector collector;
  auto frame = gpu().Frame({0, 0, 0, 1});
  collector.Collect(frame.ui, gpu().renderer);
  OnScreenLabel::Draw(OnScreenLabel::FromTopLeft(10, 10, 300, 60), "FPS: 60", {.fontSize = 40});
  frame.ui.clear();
  collector.Collect(frame.ui, gpu().renderer);
  EXPECT_EQ(collector.rasterCalls(), 2);  // the label once, the readout once
  render::test::Image img = gpu().Draw(frame);
  ASSERT_EQ(img.w, 1080);

  auto corner = At(img, 250, 870);  // the panel, away from the text
  EXPECT_GT(corner[0], 180);
  EXPECT_LT(corner[1], 30);
  // The label is drawn over the panel, centred: white strokes in the middle band, none at the ends.
  EXPECT_GT(WhitePixels(img, {340, 900, 400, 120}), 1500);
  EXPECT_EQ(WhitePixels(img, {245, 865, 60, 190}), 0);
  EXPECT_EQ(WhitePixels(img, {775, 865, 60, 190}), 0);

  auto left = At(img, 470, 460), right = At(img, 610, 460);  // the picture, stretched
  EXPECT_GT(left[1], 150);
  EXPECT_LT(left[2], 100);
  EXPECT_GT(right[2], 150);
  EXPECT_LT(right[1], 100);

  EXPECT_GT(WhitePixels(img, {10, 1850, 300, 60}), 100);  // the readout in the top-left corner
  EXPECT_EQ(At(img, 1000, 100), (std::array<int, 4>{0, 0, 0, 255}));

  collector.ReleaseTextures(gpu().renderer);
}

}  // namespace
}  // namespace vt
