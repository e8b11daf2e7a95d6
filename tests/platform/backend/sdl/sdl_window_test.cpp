// The window in two halves: the size settled before the window opens is the
// size it opens at, and the default one is exactly the design's 9:16.
#include "platform/backend/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/letterbox.h"

namespace vt {
namespace {

// The offscreen driver for the window calls of one test; the hint goes back after.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen"); }
  void TearDown() override {
    window.Destroy();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  }
  // Opens the prepared window and checks it came out at the size said before.
  void ExpectOpensAtThePreparedSize() {
    int w = 0, h = 0;
    window.PreparedSize(w, h);
    ASSERT_TRUE(window.OpenPrepared());
    int dw = 0, dh = 0;
    window.DrawableSize(dw, dh);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
  }

  SdlWindow window;
};

TEST_F(SdlWindowTest, TheDefaultSizeIsExactlyPortraitAndFilledByThePicture) {
  ASSERT_TRUE(window.Prepare({}));
  int w = 0, h = 0;
  window.PreparedSize(w, h);
  EXPECT_GE(h, 160);
  EXPECT_LE(h, 960);
  EXPECT_EQ(w * 16, h * 9) << w << "x" << h;
  // No bars: the design picture covers the window to the pixel.
  render::Letterbox fit = render::Letterbox::Fit(w, h, kDesignWidth, kDesignHeight);
  EXPECT_EQ(fit.x, 0);
  EXPECT_EQ(fit.y, 0);
  EXPECT_EQ(fit.w, w);
  EXPECT_EQ(fit.h, h);
  ExpectOpensAtThePreparedSize();
}

TEST_F(SdlWindowTest, AGivenSizeIsKeptAsItIs) {
  for (auto [w, h] : {std::pair{300, 500}, std::pair{641, 333}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    SdlWindow::Options o;
    o.width = w;
    o.height = h;
    ASSERT_TRUE(window.Prepare(o));
    int pw = 0, ph = 0;
    window.PreparedSize(pw, ph);
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
    ExpectOpensAtThePreparedSize();
  }
}

TEST_F(SdlWindowTest, OpeningWithoutPreparingFailsWithALogLine) {
  std::vector<std::string> errors;
  int sink = Log::AddSink([&](LogLevel l, const std::string& t) {
    if (l == LogLevel::Error) errors.push_back(t);
  });
  EXPECT_FALSE(window.OpenPrepared());
  Log::RemoveSink(sink);
  EXPECT_FALSE(window.IsOpen());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Prepare"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace vt
