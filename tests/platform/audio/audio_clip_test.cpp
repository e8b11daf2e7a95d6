// AudioClip: raw construction, decoding every supported format, resampling to 48 kHz,
// and failing soft on bad files.
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio_test_util.h"
#include "platform/audio/resampler.h"

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

// Follows sound from raw samples, a file or bytes in memory to an AudioClip at 48 kHz. The loading
// tests write generated sines or broken files into a temporary folder, load them back and compare
// frames, channels and samples with the source or a formula. Tables of cases drive the suites for
// formats, rates, shapes and refused files. Where a LogRecorder is in place before a load, it also
// pins how many lines that load may write: one for a refusal, none for a sound that plays. The
// converter is tested directly as well, in one go and block by block.
TEST(AudioClipTest, RawSamplesGiveFramesLengthAndSides) {
  // The samples are interleaved left, right, so six values make three frames, and frame 2 is the
  // pair at indexes 4 and 5.
  auto clip = std::make_shared<const AudioClip>("beep", std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f});
  EXPECT_EQ(clip->Name(), "beep");
  EXPECT_EQ(clip->Frames(), 3);
  EXPECT_DOUBLE_EQ(clip->Length(), 3.0 / 48000);
  EXPECT_FLOAT_EQ(clip->Left(2), 0.3f);
  EXPECT_FLOAT_EQ(clip->Right(2), -0.3f);

  // Here each value is a whole frame, and both sides read the same one.
  auto mono = AudioClip::FromMono("m", {0.5f, -0.25f});
  ASSERT_EQ(mono->Frames(), 2);
  EXPECT_FLOAT_EQ(mono->Left(1), -0.25f);
  EXPECT_FLOAT_EQ(mono->Right(1), -0.25f);
}

TEST(AudioClipTest, OddSampleCountDropsTheLastSampleWithAWarning) {
  LogRecorder log;
  // Three values hold one full pair; the third has no right side and cannot form a frame.
  AudioClip clip("odd", {0.1f, 0.2f, 0.3f});
  EXPECT_EQ(clip.Frames(), 1);
  EXPECT_TRUE(log.Contains("odd", kLogWarning));
}

TEST(AudioClipTest, WithNameSharesTheSamples) {
  auto clip = DcClip(0.5f, 10, "a");
  auto renamed = clip->WithName("b");
  EXPECT_EQ(clip->Name(), "a");
  EXPECT_EQ(renamed->Name(), "b");
  // This compares pointers, not contents: the renamed clip must use the same storage.
  EXPECT_EQ(renamed->Samples(), clip->Samples());
  EXPECT_EQ(renamed->Frames(), 10);
}

// Storage for long sounds takes pages of its own; growing across that size, copying
// and sharing must keep every sample where it was.
TEST(AudioClipTest, SamplesSurviveGrowingPastTheOwnPagesSize) {
  SampleVector v;
  // Three times the threshold, so push_back reallocates on both sides of it; the extra 7 keeps the
  // count off a round multiple.
  const size_t big = 3 * kOwnPagesBytes / sizeof(float) + 7;
  for (size_t i = 0; i < big; ++i) v.push_back(static_cast<float>(i % 1000) * 0.001f);
  SampleVector copy = v;
  // Shrinking may move the samples once more, into a block of the exact size.
  copy.shrink_to_fit();
  ASSERT_EQ(copy.size(), big);
  // The values repeat every 1000 samples. A step of 997 lands on a different value each time, so
  // displaced samples are noticed without comparing them all.
  for (size_t i = 0; i < big; i += 997) ASSERT_EQ(copy[i], static_cast<float>(i % 1000) * 0.001f) << i;

  // The last argument is the channel count: with 1, each sample is a frame. Only the copy is moved
  // from, so v can still supply the expected last value.
  AudioClip clip("long", std::move(copy), 1);
  EXPECT_EQ(clip.Frames(), static_cast<int64_t>(big));
  EXPECT_EQ(clip.Left(static_cast<int64_t>(big - 1)), v.back());
  EXPECT_EQ(clip.Right(static_cast<int64_t>(big - 1)), v.back());
  auto renamed = clip.WithName("other");
  // The channel count must travel with the shared samples; read as stereo, the same storage would
  // give half the frames.
  EXPECT_EQ(renamed->Channels(), 1);
  EXPECT_EQ(renamed->Frames(), clip.Frames());
}

// ---------------------------------------------------------------- decoding

struct FormatCase {
  const char* label;
  const char* file;
  int format;
  int channels;
  // Float files must match exactly. A 16-bit step is about 3e-5, hence 1e-4; 24 bits allow 1e-6;
  // Vorbis is lossy and gets 0.05.
  float tolerance;  // against the samples written
};

class LoadClipFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LoadClipFormats, DecodesToTheSameSamplesOnBothSides) {
  const FormatCase& c = GetParam();
  vt::testing::TempFolder dir;
  const std::string path = dir.File(c.file);
  const int64_t frames = 4800;
  // Written at 48 kHz, so no resampling blurs the comparison and the frame count must match
  // exactly.
  const auto src = Sine(c.channels, frames, 440.0, 48000, 0.4);
  ASSERT_TRUE(WriteSound(path, c.format, 48000, c.channels, src));

  auto clip = LoadClip(path);
  ASSERT_TRUE(clip);
  // The name is the file name without folder and extension: "quad.wav" gives "quad".
  EXPECT_EQ(clip->Name(), std::filesystem::path(c.file).stem().string());
  ASSERT_EQ(clip->Frames(), frames);
  // Mono at the mixer's rate is kept as its one channel; anything else as the first pair.
  EXPECT_EQ(clip->Channels(), c.channels == 1 ? 1 : 2);
  float maxErr = 0;
  for (int64_t i = 0; i < frames; ++i) {
    // The source is interleaved by its own channel count. In the four-channel file, frame 10
    // starts at index 40; 40 and 41 are the expected left and right, while 42 and 43 are dropped.
    const float wantL = src[i * c.channels];
    const float wantR = c.channels == 1 ? wantL : src[i * c.channels + 1];
    maxErr = std::max({maxErr, std::fabs(clip->Left(i) - wantL), std::fabs(clip->Right(i) - wantR)});
    if (c.channels == 1) {
      ASSERT_EQ(clip->Left(i), clip->Right(i)) << "frame " << i;
    }
  }
  // One check on the largest error gives a single failure message instead of one for each bad
  // frame.
  EXPECT_LE(maxErr, c.tolerance);
}

// Each format joins a container and a sample encoding. The labels become part of the test names,
// so they must be unique and made of letters and digits.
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

// ---------------------------------------------------------------- resampling

class LoadClipResampling : public ::testing::TestWithParam<int> {};

// A 441 Hz sine must come out as the same sine on the 48 kHz grid: same length, same
// frequency (from zero crossings), same phase and shape.
TEST_P(LoadClipResampling, KeepsFrequencyLengthAndShape) {
  const int rate = GetParam();
  const double freq = 441.0, amp = 0.5;
  vt::testing::TempFolder dir;
  const std::string path = dir.File("tone.wav");
  // Writing `rate` frames makes exactly one second at any source rate, which is why about 48000
  // frames are expected back.
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, Sine(1, rate, freq, rate, amp)));

  auto clip = LoadClip(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Channels(), 2);  // the converter works on pairs
  EXPECT_NEAR(clip->Frames(), 48000, 1);
  EXPECT_NEAR(clip->Length(), 1.0, 1.0 / 48000);

  // Rising and falling zero crossings, interpolated, away from the filter's edges.
  const int64_t edge = 480;
  std::vector<double> crossings;
  for (int64_t i = edge; i + 1 < clip->Frames() - edge; ++i) {
    const float a = clip->Left(i), b = clip->Left(i + 1);
    // A change of sign lies between i and i + 1, and a / (a - b) is the fraction of the way to
    // zero on a straight line. With a = -0.01 and b = 0.03 that is 0.25, so the crossing is at i +
    // 0.25.
    if ((a < 0) != (b < 0)) crossings.push_back(static_cast<double>(i) + a / (a - b));
  }
  ASSERT_GT(crossings.size(), 100u);
  // A sine crosses zero twice per period. For 48000 frames less both edges this is 2 * 441 * 0.98,
  // about 864; the tolerance of 2 covers crossings at the borders.
  const double expectedCrossings = 2 * freq * (clip->Frames() - 2 * edge) / 48000.0;
  EXPECT_NEAR(static_cast<double>(crossings.size()), expectedCrossings, 2);
  // n crossings enclose n - 1 half periods. Dividing those periods by the time from first to last
  // crossing gives a frequency far finer than counting would; the tolerance is about 0.04 Hz.
  const double measured = (crossings.size() - 1) / 2.0 / ((crossings.back() - crossings.front()) / 48000.0);
  EXPECT_NEAR(measured, freq, freq * 1e-4);

  double maxErr = 0;
  for (int64_t i = edge; i < clip->Frames() - edge; ++i) {
    // The expected sine starts at frame 0 with no offset, so a delay left in by the filter would
    // show up as an error here.
    const double want = amp * std::sin(kTwoPi * freq * static_cast<double>(i) / 48000.0);
    maxErr = std::max(maxErr, std::fabs(clip->Left(i) - want));
    ASSERT_EQ(clip->Left(i), clip->Right(i));
  }
  // Linear interpolation is about 1e-3 off here, nearest-sample about 3e-2.
  EXPECT_LT(maxErr, 1e-4);
}

// Three of these rates are converted upwards and 96000 downwards, where the converter has to drop
// samples.
INSTANTIATE_TEST_SUITE_P(AudioClip, LoadClipResampling, ::testing::Values(22050, 44100, 32000, 96000),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

TEST(ResamplerTest, SameRateIsACopyAndBadInputIsEmpty) {
  const std::vector<float> in = {0.1f, 0.2f, 0.3f, 0.4f};
  // Equal rates must return the input bit for bit, with no filter applied.
  EXPECT_EQ(ResampleStereo(in.data(), 2, 48000, 48000), in);
  EXPECT_TRUE(ResampleStereo(in.data(), 0, 22050, 48000).empty());
  EXPECT_TRUE(ResampleStereo(in.data(), 2, 0, 48000).empty());
}

// ---------------------------------------------------------------- failures

TEST(LoadClipTest, BadFilesGiveNullAndOneLogLine) {
  vt::testing::TempFolder dir;
  const std::string missing = dir.File("missing.ogg");
  const std::string text = dir.File("notes.wav");
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the load.
  std::ofstream(text) << "this is not a sound file, just some words";
  const std::string empty = dir.File("empty.wav");
  // This is a valid WAV with a header and no frames. It opens normally, which is why it is
  // expected to give a warning and not an error.
  ASSERT_TRUE(WriteSound(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, {}));

  struct Case {
    std::string path;
    int level;
  };
  for (const Case& c : {Case{missing, kLogError}, Case{text, kLogError}, Case{empty, kLogWarning}}) {
    SCOPED_TRACE(c.path);
    // A new recorder for each case keeps the count at one line per file.
    LogRecorder log;
    EXPECT_EQ(LoadClip(c.path), nullptr);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log.Contains(c.path, c.level));
  }
}

}  // namespace
}  // namespace vt::audio

// ---------------------------------------------------------------- limits
// Every file here is a few kilobytes, so a broken check fails fast.

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

struct ShapeCase {
  const char* label;
  int rate;
  int channels;
  int64_t frames;
  const char* refusal;  // a part of the reason, or null when the shape is accepted
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class SoundShapeCheck : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SoundShapeCheck, AcceptsOnlyPlayableRatesChannelsAndLengths) {
  const ShapeCase& c = GetParam();
  const std::string why = CheckSoundShape(c.rate, c.channels, c.frames);
  // A null refusal marks an accepted shape. For the others only a part of the reason is compared,
  // so the wording around it may change.
  if (!c.refusal) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
}

// The cases sit on both sides of each limit: 8000 to 192000 Hz, 1 to 8 channels and 600 s, all
// inclusive. At 48 kHz, 28800000 frames pass and one more is refused. kUnknownFrames passes
// because it stands for no known length, while one frame less is taken as a real length and
// refused.
INSTANTIATE_TEST_SUITE_P(
    AudioClip, SoundShapeCheck,
    ::testing::Values(ShapeCase{"Cd", 44100, 2, 44100, nullptr}, ShapeCase{"LowestRate", 8000, 1, 10, nullptr},
                      ShapeCase{"HighestRate", 192000, 8, 10, nullptr}, ShapeCase{"OneHertz", 1, 1, 10, "1 Hz"},
                      ShapeCase{"ThreeHertz", 3, 2, 10, "3 Hz"}, ShapeCase{"JustBelow", 7999, 1, 10, "7999 Hz"},
                      ShapeCase{"JustAbove", 192001, 1, 10, "192001 Hz"},
                      ShapeCase{"NegativeRate", -48000, 1, 10, "-48000 Hz"},
                      ShapeCase{"NoChannels", 48000, 0, 10, "0 channels"},
                      ShapeCase{"NineChannels", 48000, 9, 10, "9 channels"},
                      ShapeCase{"TenMinutes", 48000, 2, 600 * 48000, nullptr},
                      ShapeCase{"TenMinutesAndAFrame", 48000, 2, 600 * 48000 + 1, "more than 600 s"},
                      ShapeCase{"HugeButKnown", 48000, 2, kUnknownFrames - 1, "more than 600 s"},
                      ShapeCase{"UnknownLength", 48000, 2, kUnknownFrames, nullptr},
                      ShapeCase{"NegativeLength", 48000, 2, -1, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// A 4 s Ogg (11 KB, its audio in two pages after 3.6 KB of headers) cut after `keep` of its bytes.
std::string CutOgg(const vt::testing::TempFolder& dir, const std::string& name, double keep,
                   int64_t frames = 4 * 48000) {
  const std::string path = dir.File(name);
  // A failed write returns an empty path, which callers can test before they load.
  if (!WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, Sine(1, frames, 440.0, 48000, 0.4))) return {};
  // Keeping 0.8 of about 11 KB leaves the headers and some audio but loses the end of the stream.
  // Keeping 0.02 leaves some 220 bytes, which is well inside the headers.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(std::filesystem::file_size(path) * keep));
  return path;
}

int64_t HeaderFrames(const std::string& path) {
  // libsndfile expects this struct zeroed when it opens a file for reading, as it fills in the
  // format itself.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // -1 cannot be confused with kUnknownFrames, so a file that does not open fails the callers'
  // comparison.
  if (!f) return -1;
  sf_close(f);
  return info.frames;
}

// The header gives no length once the end of the stream is gone: what is there still plays.
TEST(LoadClipLimitsTest, TruncatedOggPlaysWhatItHolds) {
  vt::testing::TempFolder dir;
  const std::string path = CutOgg(dir, "cut.ogg", 0.8);
  ASSERT_FALSE(path.empty());
  // If the library did report a length, the test below would pass without touching the case it is
  // meant for, so the fixture is checked first.
  ASSERT_EQ(HeaderFrames(path), kUnknownFrames) << "the fixture no longer shows an unknown length";
  LogRecorder log;
  auto clip = LoadClip(path);
  ASSERT_TRUE(clip);
  // More than one second must survive, and less than the full four, since the end was cut off.
  EXPECT_GT(clip->Frames(), 48000);
  EXPECT_LT(clip->Frames(), 4 * 48000);
  EXPECT_EQ(log.Count(), 0);
}

// A length the header does not give is capped while reading.
TEST(LoadClipLimitsTest, TruncatedOggLongerThanTheCapIsRefusedWhileReading) {
  vt::testing::TempFolder dir;
  const std::string path = CutOgg(dir, "long.ogg", 0.8);
  ASSERT_EQ(HeaderFrames(path), kUnknownFrames);
  ClipLimits limits;
  // 1.5 s is 72000 frames. The unknown length passes the check made before reading, so the cap can
  // only take effect once that many frames have been decoded.
  limits.maxSeconds = 1.5;
  LogRecorder log;
  // An overlong sound is refused as a whole, not cut to the cap.
  EXPECT_EQ(LoadClip(path, limits), nullptr);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Contains(path, kLogError));
  // The check on a known length says "more than", so this wording shows that the refusal came from
  // the reading loop.
  EXPECT_TRUE(log.Contains("longer than 1.5 s"));
}

struct BadFile {
  const char* label;
  const char* name;
  int rate, channels;
  int64_t frames;  // written frames; 0 with `text` set writes the text instead
  const char* text;
  const char* reason;  // a part of the one line logged
  int level;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class LoadClipRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoadClipRefuses, WithOneLineNamingTheFile) {
  const BadFile& c = GetParam();
  vt::testing::TempFolder dir;
  const std::string path = dir.File(c.name);
  // A non-null text wins over the other fields, so rate, channels and frames are not used for such
  // a case.
  if (c.text) {
    std::ofstream(path, std::ios::binary).write(c.text, static_cast<std::streamsize>(std::strlen(c.text)));
  } else {
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, c.channels,
                           Sine(c.channels, c.frames, 1.0, c.rate, 0.4)));
  }
  ClipLimits limits;
  // A cap of one second keeps the fixture small: 8001 frames at 8000 Hz are a single frame too
  // long.
  limits.maxSeconds = 1;
  LogRecorder log;
  EXPECT_EQ(LoadClip(path, limits), nullptr);
  // With just one line logged, the path and the reason checked below must both be in it.
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Contains(path, c.level));
  EXPECT_TRUE(log.Contains(c.reason)) << log.Lines()[0].text;
}

// The rate and channel cases are well-formed WAV files, refused for their shape alone.
// "TextNamedOgg" starts with the four letters that open an Ogg page, so a look at the first bytes
// is not enough to reject it.
INSTANTIATE_TEST_SUITE_P(
    AudioClip, LoadClipRefuses,
    ::testing::Values(BadFile{"OneHertzWav", "one.wav", 1, 1, 16, nullptr, "1 Hz", kLogError},
                      BadFile{"ThreeHertzWav", "three.wav", 3, 2, 16, nullptr, "3 Hz", kLogError},
                      BadFile{"TooFastWav", "fast.wav", 384000, 1, 16, nullptr, "384000 Hz", kLogError},
                      BadFile{"NineChannels", "nine.wav", 48000, 9, 16, nullptr, "9 channels", kLogError},
                      BadFile{"LongerThanTheCap", "long.wav", 8000, 1, 8001, nullptr, "more than 1 s", kLogError},
                      BadFile{"ZeroBytes", "zero.ogg", 0, 0, 0, "", "cannot load", kLogError},
                      BadFile{"TextNamedOgg", "words.ogg", 0, 0, 0, "OggS is how this line starts, nothing more",
                              "cannot load", kLogError},
                      BadFile{"NoFrames", "none.wav", 48000, 2, 0, nullptr, "holds no sound", kLogWarning}),
    [](const auto& info) { return std::string(info.param.label); });

// The edges of what is played: the lowest and highest rate, the most channels.
TEST(LoadClipLimitsTest, FilesAtTheLimitsLoad) {
  vt::testing::TempFolder dir;
  struct Case {
    int rate, channels;
  };
  // Each file holds a tenth of a second: 800, 19200 and 4800 frames. The first is stretched, the
  // second reduced and the third kept at its rate, and all must end at 4800.
  for (const Case& c : {Case{8000, 1}, Case{192000, 8}, Case{48000, 8}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    const std::string path = dir.File("edge.wav");
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.rate, c.channels,
                           Sine(c.channels, c.rate / 10, 440.0, c.rate, 0.4)));
    LogRecorder log;
    auto clip = LoadClip(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Frames(), 4800);  // a tenth of a second at 48 kHz
    EXPECT_EQ(log.Count(), 0);
  }
}

// An Ogg cut inside its headers fails to open; libvorbis leaks a little on that path,
// which the sanitizer build's leak check is told to leave alone (and nothing else).
TEST(LoadClipLimitsTest, OggCutInItsHeadersIsRefused) {
  vt::testing::TempFolder dir;
  const std::string path = CutOgg(dir, "stub.ogg", 0.02);
  LogRecorder log;
  EXPECT_EQ(LoadClip(path), nullptr);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Contains(path, kLogError));
}

// ---------------------------------------------------------------- from memory

std::vector<char> ReadBytes(const std::string& path) {
  // Binary mode matters, because translated line ends would change the encoded bytes on some
  // platforms.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LoadClipFromMemoryTest, DecodesLikeTheFile) {
  vt::testing::TempFolder dir;
  struct Case {
    const char* name;
    int format, rate;
  };
  // The last case is at 22050 Hz, so the path from memory is also compared after resampling.
  for (const Case& c :
       {Case{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000}, Case{"b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000},
        Case{"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(WriteSound(path, c.format, c.rate, 2, Sine(2, c.rate / 10, 440.0, c.rate, 0.4)));
    auto fromFile = LoadClip(path);
    const auto bytes = ReadBytes(path);
    // Bytes have no file name to take a name from, so the caller passes one.
    auto fromMemory = LoadClipFromMemory("mem", bytes.data(), bytes.size());
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->Name(), "mem");
    ASSERT_EQ(fromMemory->Frames(), fromFile->Frames());
    ASSERT_EQ(fromMemory->Channels(), fromFile->Channels());
    // Exact equality is expected even for lossy Vorbis, as both loads decode the same bytes. The
    // range covers channels times frames, the number of interleaved floats.
    EXPECT_TRUE(std::equal(fromFile->Samples(), fromFile->Samples() + fromFile->Channels() * fromFile->Frames(),
                           fromMemory->Samples()));
  }
}

TEST(LoadClipFromMemoryTest, NothingOrGarbageIsRefusedWithOneLine) {
  // This begins like a WAV header and then breaks off. It contains zero bytes, so its length has
  // to come from sizeof; strlen would stop after five characters.
  const char garbage[] = "RIFF\x10\0\0\0WAVEfmt nonsense";
  struct Case {
    const void* data;
    size_t size;
  };
  // Null with size 100 must be refused before anything is read through the pointer, and a valid
  // pointer with size 0 before its bytes are looked at.
  for (const Case& c : {Case{nullptr, 0}, Case{nullptr, 100}, Case{garbage, 0}, Case{garbage, sizeof garbage}}) {
    LogRecorder log;
    EXPECT_EQ(LoadClipFromMemory("bytes", c.data, c.size), nullptr);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log.Contains("'bytes'", kLogError));
  }
}

// ---------------------------------------------------------------- the converter on its own

TEST(ResamplerTest, BlockByBlockMatchesOneGo) {
  const auto mono = Sine(1, 20000, 441.0, 44100, 0.5);
  std::vector<float> in(2 * mono.size());
  // Each mono sample is written to both sides of its frame, since the converter takes stereo
  // pairs.
  for (size_t i = 0; i < mono.size(); ++i) in[2 * i] = in[2 * i + 1] = mono[i];
  const auto whole = ResampleStereo(in.data(), 20000, 44100, 48000);
  ASSERT_EQ(whole.size(), 2u * 21769);  // 20000 * 48000 / 44100, rounded

  // Blocks of 1 and 7 frames feed the converter in tiny pieces. 7 leaves a last block of 1 frame
  // and 8192 one of 3616, so short final blocks are covered too.
  for (int64_t block : {1, 7, 1000, 8192}) {
    SCOPED_TRACE(block);
    // A converter carries state from one push to the next, so each block size needs a new one.
    StereoResampler r(44100, 48000);
    ASSERT_TRUE(r.Ok());
    std::vector<float> out;
    for (int64_t done = 0; done < 20000; done += block)
      ASSERT_TRUE(r.Push(in.data() + 2 * done, std::min<int64_t>(block, 20000 - done), out));
    // Finish writes out the tail still held back for input to come; without it the result would be
    // shorter than the one-go version.
    ASSERT_TRUE(r.Finish(out));
    ASSERT_EQ(out.size(), whole.size());
    float maxDiff = 0;
    for (size_t i = 0; i < out.size(); ++i) maxDiff = std::max(maxDiff, std::fabs(out[i] - whole[i]));
    EXPECT_LT(maxDiff, 1e-6f);
  }
}

// Rates far outside what a sound file holds are refused before the converter asks for
// room (a 1 Hz source used to make it ask for 48000 output frames per input frame).
TEST(ResamplerTest, RatesOutOfRangeAreRefusedWithOneLine) {
  const std::vector<float> in(2 * 64, 0.25f);
  // 999 lies just below the lowest accepted rate of 1000 and 800000 above the highest tested,
  // 768000. The pair with 1 as its target shows that both ends are checked.
  for (auto [from, to] : {std::pair{1, 48000}, {3, 48000}, {999, 48000}, {48000, 1}, {800000, 48000}}) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    LogRecorder log;
    EXPECT_FALSE(StereoResampler(from, to).Ok());
    EXPECT_TRUE(ResampleStereo(in.data(), 64, from, to).empty());
    // One line comes from the constructor and one from ResampleStereo, which must refuse the same
    // rates by itself.
    EXPECT_EQ(log.Count(), 2);
    EXPECT_TRUE(log.Contains(std::to_string(from) + " -> " + std::to_string(to) + " Hz", kLogError));
  }
  LogRecorder log;
  // Both limits are inclusive, and even together, at a ratio of 768, they are accepted without a
  // log line.
  EXPECT_TRUE(StereoResampler(1000, 768000).Ok());
  EXPECT_EQ(log.Count(), 0);
}

}  // namespace
}  // namespace vt::audio
