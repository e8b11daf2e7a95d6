// AudioClip: raw construction, decoding every supported format, resampling to 48 kHz,
// and failing soft on bad files.
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "audio_test_util.h"
#include "platform/audio/resampler.h"

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

TEST(AudioClipTest, RawSamplesGiveFramesLengthAndSides) {
  auto clip = std::make_shared<const AudioClip>("beep", std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f});
  EXPECT_EQ(clip->Name(), "beep");
  EXPECT_EQ(clip->Frames(), 3);
  EXPECT_DOUBLE_EQ(clip->Length(), 3.0 / 48000);
  EXPECT_FLOAT_EQ(clip->Left(2), 0.3f);
  EXPECT_FLOAT_EQ(clip->Right(2), -0.3f);

  auto mono = AudioClip::FromMono("m", {0.5f, -0.25f});
  ASSERT_EQ(mono->Frames(), 2);
  EXPECT_FLOAT_EQ(mono->Left(1), -0.25f);
  EXPECT_FLOAT_EQ(mono->Right(1), -0.25f);
}

TEST(AudioClipTest, OddSampleCountDropsTheLastSampleWithAWarning) {
  LogRecorder log;
  AudioClip clip("odd", {0.1f, 0.2f, 0.3f});
  EXPECT_EQ(clip.Frames(), 1);
  EXPECT_TRUE(log.Contains("odd", kLogWarning));
}

TEST(AudioClipTest, WithNameSharesTheSamples) {
  auto clip = DcClip(0.5f, 10, "a");
  auto renamed = clip->WithName("b");
  EXPECT_EQ(clip->Name(), "a");
  EXPECT_EQ(renamed->Name(), "b");
  EXPECT_EQ(renamed->Samples(), clip->Samples());
  EXPECT_EQ(renamed->Frames(), 10);
}

// ---- decoding ----

struct FormatCase {
  const char* label;
  const char* file;
  int format;
  int channels;
  float tolerance;  // against the samples written
};

class LoadClipFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LoadClipFormats, DecodesToStereoAtTheSameSamples) {
  const FormatCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.file);
  const int64_t frames = 4800;
  const auto src = Sine(c.channels, frames, 440.0, 48000, 0.4);
  ASSERT_TRUE(WriteSound(path, c.format, 48000, c.channels, src));

  auto clip = LoadClip(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), std::filesystem::path(c.file).stem().string());
  ASSERT_EQ(clip->Frames(), frames);
  float maxErr = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const float wantL = src[i * c.channels];
    const float wantR = c.channels == 1 ? wantL : src[i * c.channels + 1];
    maxErr = std::max({maxErr, std::fabs(clip->Left(i) - wantL), std::fabs(clip->Right(i) - wantR)});
    if (c.channels == 1) {
      ASSERT_EQ(clip->Left(i), clip->Right(i)) << "frame " << i;
    }
  }
  EXPECT_LE(maxErr, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    AudioClip, LoadClipFormats,
    ::testing::Values(FormatCase{"WavPcm16Mono", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1e-4f},
                      FormatCase{"WavPcm16Stereo", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1e-4f},
                      FormatCase{"WavFloatStereo", "c.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.0f},
                      FormatCase{"WavFloatQuad", "quad.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 0.0f},
                      FormatCase{"FlacMono", "d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 1e-4f},
                      FormatCase{"FlacStereo", "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 1e-6f},
                      FormatCase{"OggMono", "f.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 0.05f},
                      FormatCase{"OggStereo", "g.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 0.05f}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- resampling ----


class LoadClipResampling : public ::testing::TestWithParam<int> {};

// A 441 Hz sine must come out as the same sine on the 48 kHz grid: same length, same
// frequency (from zero crossings), same phase and shape.
TEST_P(LoadClipResampling, KeepsFrequencyLengthAndShape) {
  const int rate = GetParam();
  const double freq = 441.0, amp = 0.5;
  TempDir dir;
  const std::string path = dir.File("tone.wav");
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, Sine(1, rate, freq, rate, amp)));

  auto clip = LoadClip(path);
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Frames(), 48000, 1);
  EXPECT_NEAR(clip->Length(), 1.0, 1.0 / 48000);

  // Rising and falling zero crossings, interpolated, away from the filter's edges.
  const int64_t edge = 480;
  std::vector<double> crossings;
  for (int64_t i = edge; i + 1 < clip->Frames() - edge; ++i) {
    const float a = clip->Left(i), b = clip->Left(i + 1);
    if ((a < 0) != (b < 0)) crossings.push_back(static_cast<double>(i) + a / (a - b));
  }
  ASSERT_GT(crossings.size(), 100u);
  const double expectedCrossings = 2 * freq * (clip->Frames() - 2 * edge) / 48000.0;
  EXPECT_NEAR(static_cast<double>(crossings.size()), expectedCrossings, 2);
  const double measured = (crossings.size() - 1) / 2.0 / ((crossings.back() - crossings.front()) / 48000.0);
  EXPECT_NEAR(measured, freq, freq * 1e-4);

  double maxErr = 0;
  for (int64_t i = edge; i < clip->Frames() - edge; ++i) {
    const double want = amp * std::sin(kTwoPi * freq * static_cast<double>(i) / 48000.0);
    maxErr = std::max(maxErr, std::fabs(clip->Left(i) - want));
    ASSERT_EQ(clip->Left(i), clip->Right(i));
  }
  // Linear interpolation is about 1e-3 off here, nearest-sample about 3e-2.
  EXPECT_LT(maxErr, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(AudioClip, LoadClipResampling, ::testing::Values(22050, 44100, 32000, 96000),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

TEST(ResamplerTest, SameRateIsACopyAndBadInputIsEmpty) {
  const std::vector<float> in = {0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(ResampleStereo(in.data(), 2, 48000, 48000), in);
  EXPECT_TRUE(ResampleStereo(in.data(), 0, 22050, 48000).empty());
  EXPECT_TRUE(ResampleStereo(in.data(), 2, 0, 48000).empty());
}

// ---- failures ----

TEST(LoadClipTest, BadFilesGiveNullAndOneLogLine) {
  TempDir dir;
  const std::string missing = dir.File("missing.ogg");
  const std::string text = dir.File("notes.wav");
  std::ofstream(text) << "this is not a sound file, just some words";
  const std::string empty = dir.File("empty.wav");
  ASSERT_TRUE(WriteSound(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, {}));

  struct Case {
    std::string path;
    int level;
  };
  for (const Case& c : {Case{missing, kLogError}, Case{text, kLogError}, Case{empty, kLogWarning}}) {
    SCOPED_TRACE(c.path);
    LogRecorder log;
    EXPECT_EQ(LoadClip(c.path), nullptr);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log.Contains(c.path, c.level));
  }
}

}  // namespace
}  // namespace vt::audio
