// The page's pointer events into the pointer path: CSS points through the
// device's pixel ratio and the letterbox, one finger at a time.
#include "platform/backend/web/web_pointer_feed.h"

#include <gtest/gtest.h>

namespace {

using Kind = vt::PointerInput::Kind;
using vt::WebPointerFeed;

// A phone held upright: 412x915 CSS pixels at a ratio of 2.625 (1082x2402 buffer pixels).
WebPointerFeed::View Phone() {
  WebPointerFeed::View v;
  v.canvas = vt::render::Letterbox::Fit(1082, 2402, 1080, 1920);
  v.cssW = 412;
  v.cssH = 915;
  return v;
}

TEST(WebPointerFeed, CssPointsLandOnDesignPixelsThroughRatioAndBars) {
  const WebPointerFeed::View v = Phone();
  ASSERT_TRUE(v.canvas.Valid());
  WebPointerFeed feed;
  // The picture's centre, its top-left corner and a point on the bar above it.
  const double barCss = v.canvas.y * v.cssH / v.canvas.windowH;
  const struct {
    double x, y;
    float dx, dy;
  } cases[] = {
      {206, 457.5, 540, 960},
      {v.canvas.x * v.cssW / v.canvas.windowW, barCss, 0, 1920},
      {206, barCss / 2, 540, 1920 + float(barCss / 2 * v.canvas.windowH / v.cssH * 1920 / v.canvas.h)},
  };
  for (const auto& c : cases) {
    auto e = feed.Mouse(Kind::Move, 0, c.x, c.y, v);
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->screen.x, c.dx, 1.0) << c.x << "," << c.y;
    EXPECT_NEAR(e->screen.y, c.dy, 1.0) << c.x << "," << c.y;
    EXPECT_FALSE(e->touch);
  }
}

TEST(WebPointerFeed, FollowsTheFirstFingerOnlyAndDropsMouseCopiesWhileItIsDown) {
  const WebPointerFeed::View v = Phone();
  WebPointerFeed feed;
  auto down = feed.Touch(Kind::Down, 7, 100, 100, v);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->kind, Kind::Down);
  EXPECT_TRUE(down->touch);
  EXPECT_TRUE(feed.FingerHeld());
  // A second finger is ignored from start to end; the first one still moves.
  EXPECT_FALSE(feed.Touch(Kind::Down, 8, 300, 300, v));
  EXPECT_FALSE(feed.Touch(Kind::Move, 8, 310, 300, v));
  EXPECT_TRUE(feed.Touch(Kind::Move, 7, 120, 100, v));
  // The browser's mouse copy of the touch counts once: as the touch.
  EXPECT_FALSE(feed.Mouse(Kind::Down, 0, 120, 100, v));
  EXPECT_FALSE(feed.Touch(Kind::Up, 8, 310, 300, v));
  EXPECT_TRUE(feed.FingerHeld());
  auto up = feed.Touch(Kind::Up, 7, 130, 100, v);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->kind, Kind::Up);
  EXPECT_FALSE(feed.FingerHeld());
  // Free again: the other finger may now press, and a cancel lifts it.
  EXPECT_TRUE(feed.Touch(Kind::Down, 8, 300, 300, v));
  auto cancel = feed.Cancel(8, 300, 300, v);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->kind, Kind::Up);
  EXPECT_FALSE(feed.Cancel(8, 300, 300, v));  // nothing held any more
}

TEST(WebPointerFeed, OnlyTheMainMouseButtonPressesAndReleases) {
  const WebPointerFeed::View v = Phone();
  WebPointerFeed feed;
  for (int button : {1, 2, 3}) {
    EXPECT_FALSE(feed.Mouse(Kind::Down, button, 50, 50, v)) << button;
    EXPECT_FALSE(feed.Mouse(Kind::Up, button, 50, 50, v)) << button;
  }
  EXPECT_TRUE(feed.Mouse(Kind::Down, 0, 50, 50, v));
  EXPECT_TRUE(feed.Mouse(Kind::Up, 0, 50, 50, v));
}

}  // namespace
