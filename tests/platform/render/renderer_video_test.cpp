// The renderer's clip pass: YUV planes from one texture turned into the right
// colours for each range and matrix, the picture the right way up and fitted
// with black bars, refilled only when the picture changes, and the interface
// split around it.
#include <vector>

#include "platform/render/render_test_support.h"

namespace vt::render::test {
namespace {

using VideoDrawTest = GpuTest;

// A flat picture, or two halves (top, bottom) of different luma.
struct Planes {
  int w, h;
  std::vector<uint8_t> data;
  Planes(int w_, int h_, uint8_t y, uint8_t u, uint8_t v, int bottomY = -1) : w(w_), h(h_) {
    data.assign(size_t(w) * h, y);
    if (bottomY >= 0)
      for (size_t i = size_t(w) * (h / 2); i < size_t(w) * h; ++i) data[i] = uint8_t(bottomY);
    data.insert(data.end(), size_t(w / 2) * (h / 2), u);
    data.insert(data.end(), size_t(w / 2) * (h / 2), v);
  }
  VideoDraw Draw(uint64_t serial, bool full = false, bool bt709 = false) const {
    return {.source = 7, .serial = serial, .w = w, .h = h, .planes = data.data(), .fullRange = full, .bt709 = bt709};
  }
};

TEST_F(VideoDrawTest, RangesAndMatricesGiveTheirColours) {
  struct Case {
    const char* what;
    uint8_t y, u, v;
    bool full, bt709;
    int r, g, b;
  };
  const Case cases[] = {
      {"studio range, BT.601 red", 81, 90, 240, false, false, 255, 0, 0},
      {"studio range, BT.709 red", 63, 102, 240, false, true, 255, 0, 0},
      {"full range, BT.601 red", 76, 85, 255, true, false, 255, 0, 0},
      {"studio range, BT.709 green", 173, 42, 26, false, true, 0, 255, 0},
      {"studio range grey", 126, 128, 128, false, true, 128, 128, 128},
      {"studio black stays black", 16, 128, 128, false, false, 0, 0, 0},
  };
  uint64_t serial = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planes p(32, 32, c.y, c.u, c.v);
    FrameDraws f = gpu().Frame();
    f.videos.push_back(p.Draw(++serial, c.full, c.bt709));
    Image img = gpu().Draw(f);
    auto px = img.At(540, 960);
    EXPECT_NEAR(px[0], c.r, 3);
    EXPECT_NEAR(px[1], c.g, 3);
    EXPECT_NEAR(px[2], c.b, 3);
  }
}

TEST_F(VideoDrawTest, PictureIsUprightAndFittedWithBlackBars) {
  // 32 x 16: twice as wide as tall, so 1080 x 540 in the middle of the frame.
  Planes p(32, 16, 235, 128, 128, 16);
  FrameDraws f = gpu().Frame({0.2f, 0.6f, 0.2f, 1});
  f.sprites.push_back(Sprite(gpu().white, {0, 0}, 20));  // the scene under it
  f.videos.push_back(p.Draw(1));
  Image img = gpu().Draw(f);
  EXPECT_GT(img.At(540, 960 - 200)[0], 240) << "top half white, at the top";
  EXPECT_LT(img.At(540, 960 + 200)[0], 10) << "bottom half black";
  for (int y : {100, 1800}) {
    auto bar = img.At(540, y);
    EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "bar at row " << y << " hides the scene";
  }
  EXPECT_GT(img.At(10, 960 - 200)[0], 240) << "full width";
}

TEST_F(VideoDrawTest, TheTextureIsRefilledOnlyWhenThePictureChanges) {
  Planes p(32, 32, 235, 128, 128);
  FrameDraws f = gpu().Frame();
  f.videos.push_back(p.Draw(5));
  EXPECT_GT(gpu().Draw(f).At(540, 960)[0], 240);
  std::fill(p.data.begin(), p.data.begin() + 32 * 32, uint8_t(16));
  f.videos[0] = p.Draw(5);  // same picture number: what was uploaded stays
  EXPECT_GT(gpu().Draw(f).At(540, 960)[0], 240);
  f.videos[0] = p.Draw(6);
  EXPECT_LT(gpu().Draw(f).At(540, 960)[0], 10);
}

TEST_F(VideoDrawTest, InterfaceBelowTheSplitIsHiddenAndAboveItDrawsOnTop) {
  Planes p(32, 32, 16, 128, 128);  // black
  FrameDraws f = gpu().Frame();
  f.ui.push_back({.tex = 0, .rect = {0, 0, 200, 200}, .color = {1, 0, 0, 1}});       // under the clip
  f.ui.push_back({.tex = 0, .rect = {880, 1720, 200, 200}, .color = {0, 0, 1, 1}});  // over it
  f.uiUnderVideo = 1;
  f.videos.push_back(p.Draw(9));
  Image img = gpu().Draw(f);
  EXPECT_EQ(img.At(100, kDesignH - 100)[0], 0) << "the covered quad is hidden";
  EXPECT_EQ(img.At(980, 100)[2], 255) << "the quad above the clip shows";
  EXPECT_EQ(gpu().renderer.Stats().uiBatches, 1);
  // Without a clip the split means nothing: both quads draw.
  f.videos.clear();
  img = gpu().Draw(f);
  EXPECT_EQ(img.At(100, kDesignH - 100)[0], 255);
  EXPECT_EQ(img.At(980, 100)[2], 255);
}

}  // namespace
}  // namespace vt::render::test
