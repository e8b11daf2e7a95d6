// The master bus limiter: what leaves it for silence, steps, sustained overload,
// a click out of silence and a loud burst followed by quiet.
#include "platform/audio/limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vt::audio {
namespace {

constexpr int kLook = Limiter::kLookAheadFrames;
constexpr float kCeil = Limiter::kDefaultCeiling;

// Mono signal `f(frame)` on both sides (the right side negated, so both signs are seen),
// pushed through in blocks of odd sizes so block edges fall anywhere.
std::vector<float> Push(Limiter& lim, int frames, const std::function<float(int)>& f) {
  std::vector<float> io(2 * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    io[2 * i] = f(i);
    io[2 * i + 1] = -f(i);
  }
  for (int at = 0, block = 1; at < frames; at += block, block = block * 3 % 997 + 1)
    lim.Process(io.data() + 2 * at, std::min(block, frames - at));
  std::vector<float> left(frames);
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(io[2 * i + 1], -io[2 * i]) << "sides differ at frame " << i;
    left[i] = io[2 * i];
  }
  return left;
}

TEST(LimiterTest, NothingLeavesAboveTheCeilingAndQuietPassesUntouched) {
  struct Case {
    const char* name;
    std::function<float(int)> signal;
    // Frames of the output that must equal the input kLook frames earlier (quiet stretches).
    int untouchedFrom, untouchedTo;
  };
  const int n = 48000;
  const std::vector<Case> cases = {
      {"silence", [](int) { return 0.0f; }, 0, n},
      {"quiet sine", [](int i) { return 0.7f * std::sin(0.05f * i); }, kLook, n},
      {"single loud step", [](int i) { return i < 10000 ? 0.3f : 2.5f; }, kLook, 10000 - kLook},
      {"sustained overload", [](int i) { return 4.0f * std::sin(0.01f * i); }, 0, 0},
      {"one huge sample", [](int i) { return i == 5000 ? 1000.0f : 0.5f; }, kLook, 5000 - kLook},
      {"alternating full scale", [](int i) { return i % 2 ? 1.0f : -1.0f; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Limiter lim;
    std::vector<float> out = Push(lim, n, c.signal);
    for (int i = 0; i < n; ++i) ASSERT_LE(std::fabs(out[i]), kCeil) << "frame " << i;
    for (int i = std::max(c.untouchedFrom, kLook); i < c.untouchedTo; ++i)
      ASSERT_EQ(out[i], c.signal(i - kLook)) << "frame " << i;
    for (int i = 0; i < std::min(kLook, n); ++i) ASSERT_EQ(out[i], 0.0f) << "before the look-ahead, frame " << i;
  }
}

// A tap after silence is heard after exactly the look-ahead: at its own level
// when it fits, at the ceiling when it does not.
TEST(LimiterTest, AClickAfterSilenceSoundsWithinTheLookAhead) {
  for (float level : {0.5f, 0.8f, 3.0f}) {
    SCOPED_TRACE(level);
    Limiter lim;
    const int click = 24000;
    std::vector<float> out = Push(lim, click + 2 * kLook, [&](int i) { return i == click ? level : 0.0f; });
    for (int i = 0; i < click + kLook; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(out[click + kLook], std::min(level, kCeil));
  }
}

// Sustained overload settles at the ceiling itself (not under it), and the gain
// ramps down ahead of a step instead of jumping at it.
TEST(LimiterTest, OverloadIsHeldAtTheCeilingWithARampAhead) {
  Limiter lim;
  const int step = 10000;
  std::vector<float> out = Push(lim, step + 24000, [&](int i) { return i < step ? 0.5f : 2.0f; });
  // The ramp: the quiet part's last kLook frames come out falling smoothly.
  const int first = step + kLook;  // where the first loud frame leaves
  for (int i = step + 1; i < first; ++i) {
    ASSERT_LE(out[i], out[i - 1] + 1e-7f) << i;
    ASSERT_GT(out[i], 0.5f * kCeil / 2.0f - 1e-6f) << i;  // never below what the step itself needs
  }
  EXPECT_LT(out[first - 1], 0.5f * 0.6f);  // by then well down: the step is met, not clipped
  for (int i = first; i < static_cast<int>(out.size()); ++i) ASSERT_NEAR(out[i], kCeil, 1e-5f) << i;
  EXPECT_NEAR(lim.gain(), kCeil / 2.0f, 1e-6f);
}

// After a burst the gain rises smoothly back to unity: a quiet signal that follows
// is nearly whole within a second, and its level never jumps on the way.
TEST(LimiterTest, GainRecoversSmoothlyAfterABurst) {
  Limiter lim;
  const int burstEnd = 4800;
  std::vector<float> out = Push(lim, 48000, [&](int i) { return i < burstEnd ? 3.0f : 0.4f; });
  float worstStep = 0;
  for (int i = burstEnd + kLook + 1; i < 48000; ++i) {
    ASSERT_GE(out[i], out[i - 1] - 1e-7f) << "the release only rises, frame " << i;
    worstStep = std::max(worstStep, out[i] - out[i - 1]);
  }
  EXPECT_LT(worstStep, 0.001f);                                       // no audible jump
  EXPECT_LT(out[burstEnd + kLook + 1], 0.4f * kCeil / 3.0f + 1e-3f);  // still held down just after
  EXPECT_NEAR(out.back(), 0.4f, 1e-3f);
  EXPECT_NEAR(lim.gain(), 1.0f, 2e-3f);
}

TEST(LimiterTest, SamplesThatAreNotNumbersLeaveAsSilenceAndHarmNothingAfter) {
  Limiter lim;
  std::vector<float> out = Push(lim, 4000, [](int i) {
    if (i == 100) return std::nanf("");
    if (i == 101) return INFINITY;
    return 0.25f;
  });
  EXPECT_EQ(out[100 + kLook], 0.0f);
  EXPECT_EQ(out[101 + kLook], 0.0f);
  for (int i = 102 + kLook; i < 4000; ++i) ASSERT_EQ(out[i], 0.25f) << i;
}

TEST(LimiterTest, ResetForgetsWhatWasInFlight) {
  Limiter lim;
  Push(lim, 1000, [](int) { return 5.0f; });
  lim.Reset();
  EXPECT_EQ(lim.gain(), 1.0f);
  std::vector<float> out = Push(lim, 2 * kLook, [](int) { return 0.1f; });
  for (int i = 0; i < kLook; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = kLook; i < 2 * kLook; ++i) ASSERT_EQ(out[i], 0.1f) << i;
}

}  // namespace
}  // namespace vt::audio
