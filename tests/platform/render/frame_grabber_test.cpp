// The clip grab on the GPU: the scene as it stands before the interface is
// drawn, scaled and packed into planar 4:2:0 bytes with the top row first,
// handed over a frame later (or at once when asked to wait), and nothing
// taken on frames it was not armed for.
#include "platform/render/frame_grabber.h"

#include <cmath>

#include "render_test_support.h"

namespace vt::render::test {
namespace {

constexpr int kW = 64, kH = 96;

// BT.709 studio-range bytes of an RGB colour, as an encoder expects them.
std::array<int, 3> Yuv(Color c) {
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const double u = -0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b, v = 0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b;
  return {int(std::lround(16 + 219 * y)), int(std::lround(128 + 224 * u)), int(std::lround(128 + 224 * v))};
}

struct Got {
  std::vector<uint8_t> bytes;
  std::vector<double> times;
  int Y(int x, int y) const { return bytes[size_t(y) * kW + x]; }
  int U(int x, int y) const { return bytes[size_t(kW) * kH + size_t(y) * (kW / 2) + x]; }
  int V(int x, int y) const { return bytes[size_t(kW) * kH * 5 / 4 + size_t(y) * (kW / 2) + x]; }
};

using FrameGrabberTest = GpuTest;

TEST_F(FrameGrabberTest, TakesTheSceneBeforeTheInterfaceAsPlanarBytes) {
  FrameGrabber grab(kW, kH);
  gpu().renderer.SetGrab(&grab);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  FrameDraws f = gpu().Frame(red);
  // The top half blue, the bottom half the clear colour; white interface over all of it.
  f.sprites.push_back(Sprite(gpu().white, {0, kOrtho / 2}, kOrtho * 4, blue));
  f.sprites.back().corners[0].y = f.sprites.back().corners[1].y = 0;
  f.ui.push_back({.tex = 0, .rect = {0, 0, float(kDesignW), float(kDesignH)}, .color = {1, 1, 1, 1}});
  Got got;
  auto take = [&got](const uint8_t* px, double t) {
    got.bytes.assign(px, px + size_t(kW) * kH * 3 / 2);
    got.times.push_back(t);
  };

  gpu().renderer.Render(f, 0, 0);  // not armed: nothing taken
  grab.Collect(take, true);
  EXPECT_TRUE(got.times.empty());

  grab.Arm(2.5);
  gpu().renderer.Render(f, 0, 0);
  EXPECT_FALSE(grab.Wanted()) << "one grab per arming";
  grab.Collect(take, true);
  ASSERT_EQ(got.times, std::vector<double>{2.5});
  const auto top = Yuv(blue), bottom = Yuv(red);
  EXPECT_NEAR(got.Y(kW / 2, 4), top[0], 2) << "the top row comes first";
  EXPECT_NEAR(got.U(kW / 4, 2), top[1], 2);
  EXPECT_NEAR(got.V(kW / 4, 2), top[2], 2);
  EXPECT_NEAR(got.Y(kW / 2, kH - 4), bottom[0], 2) << "no interface in the grab";
  EXPECT_NEAR(got.U(kW / 4, kH / 2 - 2), bottom[1], 2);
  EXPECT_NEAR(got.V(kW / 4, kH / 2 - 2), bottom[2], 2);
  // And the window's picture still has its interface on top.
  Image img;
  ASSERT_TRUE(gpu().renderer.ReadPixels(img.px, img.w, img.h));
  EXPECT_EQ(img.At(10, 10)[1], 255);

  // Two grabs in flight are both handed over, oldest first.
  got.times.clear();
  grab.Arm(3.0);
  gpu().renderer.Render(f, 0, 0);
  grab.Arm(3.1);
  gpu().renderer.Render(f, 0, 0);
  grab.Collect(take, true);
  EXPECT_EQ(got.times, (std::vector<double>{3.0, 3.1}));
  gpu().renderer.SetGrab(nullptr);
  grab.Free();
  EXPECT_FALSE(grab.Holding());
}

}  // namespace
}  // namespace vt::render::test
