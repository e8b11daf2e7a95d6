// The web build's stand-in sound reading against libsndfile's on the same
// files: every sound the toy ships decodes to the same length and channels
// (the trace's sound lengths depend on it) and nearly the same samples.
#include "platform/backend/web/stb_sound_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace {

using vt::audio::DecodeVorbisClip;
using vt::audio::LoadClip;

std::vector<char> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StbSoundDecoder, EveryContentSoundMatchesLibsndfile) {
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(VANTOR_SOURCE_DIR "/content/Audio")) {
    if (e.path().extension() != ".ogg") continue;
    ++files;
    const std::vector<char> bytes = ReadAll(e.path());
    auto ours = DecodeVorbisClip(e.path().stem().string(), bytes.data(), bytes.size());
    auto theirs = LoadClip(e.path().string());
    ASSERT_TRUE(theirs) << e.path();
    ASSERT_TRUE(ours) << e.path();
    ASSERT_EQ(ours->Frames(), theirs->Frames()) << e.path();
    ASSERT_EQ(ours->Channels(), theirs->Channels()) << e.path();
    const size_t n = size_t(ours->Frames()) * size_t(ours->Channels());
    float worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(ours->Samples()[i] - theirs->Samples()[i]));
    EXPECT_LT(worst, 1e-3f) << e.path();
  }
  EXPECT_GT(files, 0) << "no sounds under content/Audio";
}

TEST(StbSoundDecoder, BadFilesGiveNothing) {
  const std::vector<char> good = ReadAll(VANTOR_SOURCE_DIR "/content/Audio/VantorDriver/set.ogg");
  ASSERT_GT(good.size(), 200u);
  const std::string garbage = "RIFF....WAVEfmt not at all a vorbis stream";
  const struct {
    const char* what;
    const void* data;
    size_t size;
  } cases[] = {
      {"nothing", nullptr, 0},
      {"empty", good.data(), 0},
      {"not Ogg", garbage.data(), garbage.size()},
      {"its first page only", good.data(), 60},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeVorbisClip("bad", c.data, c.size)) << c.what;
  // A sound longer than the limit allows is refused, not cut.
  vt::audio::ClipLimits tight;
  tight.maxSeconds = 0.01;
  EXPECT_FALSE(DecodeVorbisClip("long", good.data(), good.size(), tight));
}

}  // namespace
