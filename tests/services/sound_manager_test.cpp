// The sound service: one-shots through the cache, the last length, stops and music.
// threaded suite: SoundManagerTest
#include "services/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "support/toy_fixture.h"

namespace vantor {

using namespace vt;
namespace {

class SoundManagerTest : public testing::ToyFixture {
 protected:
  void SetUp() override {
    AddSound("Audio/VantorDriver/open", 0.5);
    AddSound("Audio/VantorDriver/fan", 0.2);
    AddSound("Audio/Music/Theme", 1.0);
    ASSERT_TRUE(LoadScene(R"({"objects": [
      {"name": "SoundManager", "components": [
        {"type": "AudioSource"}, {"type": "SoundManager", "audioSourceBgm": "Bgm"}]},
      {"name": "Bgm", "components": [{"type": "AudioSource", "loop": true}]}]})"));
    sm = SoundManager::instance.get();
    ASSERT_NE(sm, nullptr);
  }
  SoundManager* sm = nullptr;
};

TEST_F(SoundManagerTest, PlaysThroughTheCacheAndKeepsTheLastLength) {
  sm->PlaySound("Audio/VantorDriver/open");
  EXPECT_NEAR(sm->curLength, 0.5f, 1e-3);
  sm->PlaySound("Audio/VantorDriver/fan");
  EXPECT_NEAR(sm->curLength, 0.2f, 1e-3);
  sm->PlaySound("Audio/VantorDriver/open");
  EXPECT_EQ(sm->loads, 2);  // each path loaded once
  // Overlapping one-shots on the effects channel, traced as spelled.
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].channel, "SoundManager");
  EXPECT_EQ(sounds[1].path, "Audio/VantorDriver/fan");
  EXPECT_EQ(AudioSystem::Get().mixer().ActiveVoices(), 3);
}

TEST_F(SoundManagerTest, MissingClipIsSilentHasNoLengthAndIsLoadedOnce) {
  sm->PlaySound("Audio/VantorDriver/open");
  sm->PlaySound("Audio/Nope/name");
  EXPECT_EQ(sm->curLength, 0.0f);
  EXPECT_EQ(sm->GetAudioLength("Audio/Nope/name"), 0.0f);
  sm->PlaySound("Audio/Nope/name");
  EXPECT_EQ(sm->loads, 2);
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);  // one warning for the path, not one per call
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[1].path, "Audio/Nope/name");  // still traced, with length 0
  EXPECT_EQ(sounds[1].length, 0.0);
}

TEST_F(SoundManagerTest, StopSoundSilencesEffectsNotMusic) {
  sm->PlayBGM("Audio/Music/Theme", 0.5f);
  world.Frame();
  world.Frame();
  ASSERT_TRUE(sm->audioSourceBgm->isPlaying());
  sm->PlaySound("Audio/VantorDriver/open");
  sm->StopSound();
  EXPECT_TRUE(sm->audioSourceBgm->isPlaying());
  EXPECT_FLOAT_EQ(sm->audioSourceBgm->GetVolume(), 0.5f);
  EXPECT_EQ(stops, (std::vector<std::string>{"Bgm", "SoundManager"}));
}

TEST_F(SoundManagerTest, UnknownMusicStopsTheOldAndSaysSo) {
  sm->PlayBGM("Audio/Music/Theme", 1);
  world.Step(0.1);
  ASSERT_TRUE(sm->audioSourceBgm->isPlaying());
  sm->PlayBGM("Audio/Music/Nothing", 1);
  world.Step(0.1);
  EXPECT_FALSE(sm->audioSourceBgm->isPlaying());
  EXPECT_TRUE(log.Contains("Failed to load audio: Audio/Music/Nothing"));
}

// The loudest sample of the next `frames` frames of this world's mix.
float Peak(int frames) {
  std::vector<float> buf(2 * static_cast<size_t>(frames));
  AudioSystem::Get().mixer().Render(buf.data(), frames);
  float peak = 0;
  for (float v : buf) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Stops the effects channel and plays its fade out, so the mix is silent again.
void Silence(SoundManager* sm) {
  sm->StopSound();
  Peak(4800);
  AudioSystem::Get().mixer().Collect();
  ASSERT_EQ(Peak(480), 0.0f);
}

TEST_F(SoundManagerTest, ChangeVolumeScalesLaterOneShots) {
  sm->PlaySound("Audio/VantorDriver/open");
  const float full = Peak(4800);
  ASSERT_GT(full, 0.05f);
  struct Case {
    float volume, heard;  // the channel's volume, the peak against the full-volume one
  };
  for (Case c : {Case{0.5f, 0.5f}, Case{0.25f, 0.25f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{1.0f, 1.0f}}) {
    Silence(sm);
    sm->ChangeVolume(c.volume);
    sm->PlaySound("Audio/VantorDriver/open");
    EXPECT_NEAR(Peak(4800) / full, c.heard, 0.02f) << "volume " << c.volume;
  }
}

}  // namespace
}  // namespace vantor
