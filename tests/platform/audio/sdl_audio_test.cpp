// SdlAudioDevice on SDL's dummy driver: it opens at the mixer's format, pulls frames,
// closes cleanly, and reports a missing device with one line.
// threaded suite: SdlAudioDeviceTest
#include "platform/backend/sdl/sdl_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "audio_test_util.h"
#include "support/wait_for.h"

namespace vt {
namespace {

using namespace vt::audio::testing;

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriverEnv {
 public:
  explicit AudioDriverEnv(const char* value) {
    if (const char* old = getenv("SDL_AUDIODRIVER")) old_ = old;
    setenv("SDL_AUDIODRIVER", value, 1);
  }
  ~AudioDriverEnv() {
    if (old_)
      setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

TEST(SdlAudioDeviceTest, DummyDeviceOpensPullsFromTheMixerAndCloses) {
  AudioDriverEnv env("dummy");
  LogRecorder log;
  audio::Mixer mixer;
  SdlAudioDevice device;
  ASSERT_TRUE(device.Open(mixer, 512));
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.SampleRate(), 48000);
  EXPECT_GT(device.BufferFrames(), 0);

  // The dummy driver runs its callback on its own thread in real time.
  EXPECT_TRUE(vt::testing::WaitFor([&] { return mixer.RenderedFrames() > 0; }));

  device.Close();
  EXPECT_FALSE(device.IsOpen());
  const int64_t after = mixer.RenderedFrames();
  // A second device pulling two buffers shows the driver's time going on; the
  // closed one's callback must not have run in it.
  audio::Mixer other;
  SdlAudioDevice second;
  ASSERT_TRUE(second.Open(other, 512));
  EXPECT_TRUE(vt::testing::WaitFor([&] { return other.RenderedFrames() >= 2 * int64_t(second.BufferFrames()); }));
  second.Close();
  EXPECT_EQ(mixer.RenderedFrames(), after) << "callback ran after Close";

  ASSERT_TRUE(device.Open(mixer));  // and again
  device.Close();
  EXPECT_EQ(log.Count(), 0);
}

TEST(SdlAudioDeviceTest, NoDeviceRunsSilentWithOneLine) {
  AudioDriverEnv env("no-such-audio-driver");
  LogRecorder log;
  audio::Mixer mixer;
  SdlAudioDevice device;
  EXPECT_FALSE(device.Open(mixer));
  EXPECT_FALSE(device.IsOpen());
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.Lines()[0].text.rfind("audio: no audio device, running silent: ", 0), 0u) << log.Lines()[0].text;
  EXPECT_GT(log.Lines()[0].text.size(), std::string("audio: no audio device, running silent: ").size());
  device.Close();  // harmless when nothing is open
}

}  // namespace
}  // namespace vt
