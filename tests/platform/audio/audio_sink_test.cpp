// Virtual-time audio: frame counting per step, and the sinks the headless backend drives.
#include "platform/audio/audio_sink.h"

#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "platform/audio/mix_clock.h"

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

TEST(MixClockTest, SixtyHertzIsEightHundredFramesEveryStep) {
  MixClock clock;
  // This covers an hour of steps (216000 / 60 = 3600 s). 1.0 / 60 has no exact double, so rounding
  // error that built up would show here as a step of 799 or 801.
  for (int i = 0; i < 216000; ++i) ASSERT_EQ(clock.FramesForStep(1.0 / 60), 800) << "step " << i;
  EXPECT_EQ(clock.TotalFrames(), 216000LL * 800);
}

TEST(MixClockTest, FractionsAreCarriedSoTheTotalTracksElapsedTime) {
  struct Case {
    double dt;
    int steps;
  };
  // At 48000 Hz these steps are worth about 333.33, 960, 1.09 and 590.4 frames, so both whole and
  // fractional steps are covered.
  for (const Case& c : {Case{1.0 / 144, 1000}, Case{1.0 / 50, 300}, Case{1.0 / 44100, 5000}, Case{0.0123, 777}}) {
    SCOPED_TRACE(c.dt);
    MixClock clock;
    int lo = INT32_MAX, hi = 0;
    for (int k = 1; k <= c.steps; ++k) {
      const int n = clock.FramesForStep(c.dt);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
      // The expected total comes from k * dt, not a running sum, so the test adds no drift of its
      // own. The 1e-6 stops a product just under a whole number from flooring one too low, as
      // could happen at k = 3 with 1/144, which is 1000 frames.
      ASSERT_EQ(clock.TotalFrames(), static_cast<int64_t>(std::floor(k * c.dt * 48000 + 1e-6))) << k;
    }
    EXPECT_LE(hi - lo, 1);  // steps never bunch up
  }
}

TEST(MixClockTest, EmptyOrBadStepsGiveNoFrames) {
  MixClock clock;
  // Leaves a third of a frame carried (48000 / 144 = 333.33), so the checks below can tell whether
  // a rejected step disturbs it.
  clock.FramesForStep(1.0 / 144);
  for (double dt : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(clock.FramesForStep(dt), 0) << dt;
  }
  EXPECT_EQ(clock.TotalFrames(), 333);
  EXPECT_EQ(clock.FramesForStep(1.0 / 144), 333);  // the carried third is still owed: 666.67 total
  EXPECT_EQ(clock.FramesForStep(1.0 / 144), 334);
}

class WavSinkFormats : public ::testing::TestWithParam<WavSampleFormat> {};

TEST_P(WavSinkFormats, WritesExactlyTheFramesOfTheVirtualSteps) {
  vt::testing::TempFolder dir;
  const std::string path = dir.File("mix.wav");
  Mixer mixer;
  ChannelId ch = mixer.CreateChannel();
  mixer.SetClip(ch, DcClip(0.25f, 1000));
  mixer.SetLoop(ch, true);
  mixer.Play(ch);
  {
    // The inner scope destroys the writer before ReadSound opens the same path; nothing here
    // closes the file explicitly.
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path, GetParam()));
    SinkDriver driver(mixer, wav);
    for (int i = 0; i < 90; ++i) ASSERT_EQ(driver.Step(1.0 / 60), 800);
    EXPECT_EQ(wav.FramesWritten(), 72000);
  }
  ReadBack back = ReadSound(path);
  EXPECT_EQ(back.rate, 48000);
  EXPECT_EQ(back.channels, 2);
  ASSERT_EQ(back.Frames(), 72000);
  // Float samples must come back exact, while 16-bit ones may be off by one quantisation step.
  const float tol = GetParam() == WavSampleFormat::kFloat32 ? 0.0f : 1.0f / 32768;
  for (float v : back.samples) ASSERT_NEAR(v, 0.25f, tol);
}

INSTANTIATE_TEST_SUITE_P(AudioSink, WavSinkFormats,
                         ::testing::Values(WavSampleFormat::kPcm16, WavSampleFormat::kFloat32),
                         [](const auto& info) { return info.param == WavSampleFormat::kPcm16 ? "Pcm16" : "Float"; });

TEST(WavWriterTest, FullScaleSaturatesInPcm16) {
  vt::testing::TempFolder dir;
  const std::string path = dir.File("loud.wav");
  {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path));
    // Two interleaved stereo frames, hence the count of 2 below: one at full scale and one beyond
    // it.
    const std::vector<float> loud = {1.0f, -1.0f, 1.5f, -1.5f};
    wav.Write(loud.data(), 2);
  }
  ReadBack back = ReadSound(path);
  ASSERT_EQ(back.Frames(), 2);
  for (size_t i = 0; i < back.samples.size(); ++i) EXPECT_NEAR(std::fabs(back.samples[i]), 1.0f, 1e-4f) << i;
  // The fabs above hides the sign, so a value wrapped to the opposite extreme would pass there;
  // the first frame's signs are checked separately.
  EXPECT_GT(back.samples[0], 0);
  EXPECT_LT(back.samples[1], 0);
}

TEST(WavWriterTest, UnwritablePathFailsSoftAndWritesAreDroppedWithOneWarning) {
  LogRecorder log;
  WavWriter wav;
  EXPECT_FALSE(wav.Open("/nonexistent-dir/for/sure/out.wav"));
  EXPECT_FALSE(wav.IsOpen());
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Contains("/nonexistent-dir/for/sure/out.wav", kLogError));
  const std::vector<float> buf(2 * 10, 0.1f);
  wav.Write(buf.data(), 10);
  wav.Write(buf.data(), 10);
  EXPECT_EQ(wav.FramesWritten(), 0);
  // The error from Open plus a single warning shared by both dropped writes.
  EXPECT_EQ(log.Count(), 2);
}

TEST(NullSinkTest, CountsWhatTheDriverRenders) {
  Mixer mixer;
  NullSink sink;
  SinkDriver driver(mixer, sink);
  for (int i = 0; i < 7; ++i) driver.Step(1.0 / 30);  // 1600 a step: spans two render chunks
  EXPECT_EQ(sink.FramesWritten(), 7 * 1600);
  EXPECT_EQ(mixer.RenderedFrames(), 7 * 1600);
  EXPECT_EQ(driver.Clock().TotalFrames(), 7 * 1600);
}

}  // namespace
}  // namespace vt::audio
