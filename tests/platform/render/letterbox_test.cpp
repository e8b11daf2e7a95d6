// Window/design mapping under letterboxing (pure arithmetic, no GL).
#include "platform/render/letterbox.h"

#include <gtest/gtest.h>

namespace vt::render {
namespace {

struct FitCase {
  int winW, winH;
  int x, y, w, h;
};

TEST(Letterbox, FitsCenteredAtDesignAspect) {
  const FitCase cases[] = {
      {540, 960, 0, 0, 540, 960},  // exact 9:16
      {1080, 1920, 0, 0, 1080, 1920},
      {1920, 1080, 656, 0, 608, 1080},  // landscape desktop: bars left and right
      {600, 600, 131, 0, 338, 600},
      {1080, 2400, 0, 240, 1080, 1920},  // tall phone: bars top and bottom
      {1, 1, 0, 0, 1, 1},                // degenerate but drawable
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.winW << "x" << c.winH);
    Letterbox lb = Letterbox::Fit(c.winW, c.winH, 1080, 1920);
    EXPECT_EQ(lb.x, c.x);
    EXPECT_EQ(lb.y, c.y);
    EXPECT_EQ(lb.w, c.w);
    EXPECT_EQ(lb.h, c.h);
    EXPECT_EQ(lb.GlY() + lb.h + lb.y, c.winH);
  }
  EXPECT_FALSE(Letterbox::Fit(0, 500, 1080, 1920).Valid());
  EXPECT_FALSE(Letterbox::Fit(500, 500, 0, 1920).Valid());
}

TEST(Letterbox, WindowPointsMapToBottomLeftDesignPixels) {
  Letterbox lb = Letterbox::Fit(1080, 2400, 1080, 1920);  // bars of 240 above and below
  struct {
    Vec2 window, design;
  } cases[] = {
      {{0, 240}, {0, 1920}},      // picture's top-left
      {{1080, 2160}, {1080, 0}},  // bottom-right
      {{540, 1200}, {540, 960}},  // centre
      {{100, 100}, {100, 2060}},  // on the top bar: above the picture
  };
  for (auto& c : cases) {
    Vec2 d = lb.WindowToDesign(c.window);
    EXPECT_FLOAT_EQ(d.x, c.design.x);
    EXPECT_FLOAT_EQ(d.y, c.design.y);
    Vec2 back = lb.DesignToWindow(d);
    EXPECT_NEAR(back.x, c.window.x, 1e-3);
    EXPECT_NEAR(back.y, c.window.y, 1e-3);
  }
  EXPECT_TRUE(lb.InsidePicture({540, 1200}));
  EXPECT_FALSE(lb.InsidePicture({540, 100}));

  Letterbox half = Letterbox::Fit(1920, 1080, 1080, 1920);  // scale 0.5625, x from 656
  Vec2 d = half.WindowToDesign({656 + 304, 540});
  EXPECT_NEAR(d.x, 540, 1);
  EXPECT_NEAR(d.y, 960, 1);
}

}  // namespace
}  // namespace vt::render
