// The audio device when there is none: the mix still runs, on the frame clock.
#include "platform/backend/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"

namespace vt {
namespace {

// SDL knows no driver of this name, so opening fails as on a machine without sound.
class NoAudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("SDL_AUDIODRIVER")) saved_ = was, hadOne_ = true;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  }
  void TearDown() override {
    if (hadOne_)
      setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  std::string saved_;
  bool hadOne_ = false;
};

TEST_F(NoAudioDevice, SoundsStillPlayOutInTime) {
  audio::Mixer mixer;
  const auto ch = mixer.CreateChannel();
  // A quarter of a second of sound.
  mixer.SetClip(ch, audio::AudioClip::FromMono("beep", std::vector<float>(audio::kMixRate / 4, 0.5f)));
  mixer.Play(ch);

  SdlAudioDevice device;
  ASSERT_FALSE(device.Open(mixer));
  EXPECT_FALSE(device.IsOpen());
  EXPECT_TRUE(mixer.IsPlaying(ch));

  device.AdvanceSilent(0.1);
  EXPECT_TRUE(mixer.IsPlaying(ch));
  EXPECT_NEAR(mixer.GetTime(ch), 0.1, 0.01);

  device.AdvanceSilent(0.2);
  EXPECT_FALSE(mixer.IsPlaying(ch)) << "a sound must end without a device, or whatever waits for it waits forever";
}

TEST_F(NoAudioDevice, NothingIsMixedBeforeOpenOrAfterClose) {
  audio::Mixer mixer;
  const auto ch = mixer.CreateChannel();
  mixer.SetClip(ch, audio::AudioClip::FromMono("beep", std::vector<float>(audio::kMixRate / 4, 0.5f)));
  mixer.Play(ch);
  SdlAudioDevice device;
  device.AdvanceSilent(1.0);  // not opened: the mixer is not this device's yet
  EXPECT_TRUE(mixer.IsPlaying(ch));
  ASSERT_FALSE(device.Open(mixer));
  device.Close();
  device.AdvanceSilent(1.0);
  EXPECT_TRUE(mixer.IsPlaying(ch));
}

}  // namespace
}  // namespace vt
