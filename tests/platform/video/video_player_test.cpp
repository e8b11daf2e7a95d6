// The player component on the virtual clock: preparation lands at the next
// frame boundary, pictures follow the clock, the end and every failure are
// told to the listeners, and the clip's sound plays on the mixer.
// threaded suite: VideoDecoderPlayerTest
#include "platform/video/video_player.h"

#include <chrono>

#include "platform/audio/audio_source.h"
#include "platform/video/video_test_util.h"
#include "support/toy_fixture.h"
#include "support/wait_for.h"

namespace vt {
namespace {

using testing::LumaOf;

class VideoDecoderPlayerTest : public vantor::testing::ToyFixture {
 protected:
  VideoDecoderPlayerTest() { AudioSystem::Get().deterministicLoads = true; }

  void AddClip(const std::string& name, const std::string& bytes) {
    testing::WriteFile(dir() / ("Video/" + name + ".mp4"), bytes);
  }
  VideoPlayer* MakePlayer(const std::string& clip) {
    GameObject* o = world.CreateObject("Player");
    player = o->AddComponent<VideoPlayer>();
    player->OnPrepareCompleted([this](VideoPlayer&) { events.push_back({world.time(), "prepared"}); });
    player->OnLoopPointReached([this](VideoPlayer&) { events.push_back({world.time(), "end"}); });
    player->OnErrorReceived([this](VideoPlayer&) { events.push_back({world.time(), "error"}); });
    player->SetClip(VideoClip::Load("Video/" + clip));
    return player;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& e : events) n += e.second == what;
    return n;
  }

  VideoPlayer* player = nullptr;
  std::vector<std::pair<double, std::string>> events;
};

TEST_F(VideoDecoderPlayerTest, PreparationCompletesAtTheNextFrameBoundaryOnce) {
  AddClip("Six", testing::Y4m(16, 16, 6, 10));
  MakePlayer("Six");
  player->Prepare();
  EXPECT_FALSE(player->isPrepared());
  EXPECT_TRUE(events.empty());
  world.Frame();
  EXPECT_TRUE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());
  world.Step(0.5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, "prepared");
  EXPECT_NEAR(events[0].first, 1.0 / 60, 1e-6);
}

TEST_F(VideoDecoderPlayerTest, PicturesFollowTheClockAndTheEndIsTold) {
  AddClip("Six", testing::Y4m(16, 16, 6, 10));
  MakePlayer("Six");
  player->Play();  // before preparation: it starts once ready
  world.Frame();
  ASSERT_TRUE(player->isPlaying());
  double started = world.time();
  struct Sample {
    double after;  // seconds of play
    int picture;
  };
  const Sample samples[] = {{0.0, 0}, {0.05, 0}, {0.2, 2}, {0.45, 4}, {0.55, 5}};
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.after);
    world.Step(started + s.after - world.time());
    ASSERT_NE(player->currentFrame(), nullptr);
    EXPECT_EQ(player->currentFrame()->Y()[0], LumaOf(s.picture));
    EXPECT_NEAR(player->time(), s.after, 1.0 / 60 + 1e-6);
  }
  world.Step(0.2);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->currentFrame(), nullptr);
  ASSERT_EQ(Count("end"), 1);
  EXPECT_NEAR(events.back().first, started + 0.6, 1.0 / 60 + 1e-6);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(VideoDecoderPlayerTest, StopRewindsAndPlayStartsAgainFromTheFirstPicture) {
  AddClip("Six", testing::Y4m(16, 16, 6, 10));
  MakePlayer("Six");
  player->Play();
  world.Step(0.35);
  ASSERT_TRUE(player->isPlaying());
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isPrepared());
  player->Play();
  world.Frame();
  ASSERT_TRUE(player->isPlaying());
  EXPECT_EQ(player->currentFrame()->Y()[0], LumaOf(0));
  EXPECT_EQ(Count("end"), 0);
}

TEST_F(VideoDecoderPlayerTest, TheClipsSoundPlaysOnTheMixerAndPicturesKeepToIt) {
  std::filesystem::create_directories(dir() / "Video");
  std::filesystem::copy_file(testing::RealClip(), dir() / "Video/Real.mp4");
  MakePlayer("Real");
  player->Play();
  world.Frame();
  ASSERT_TRUE(player->isPlaying());
  ASSERT_NE(player->info(), nullptr);
  ASSERT_NE(player->info()->sound, nullptr);
  // Nothing renders the mix in this fixture: render by hand and the pictures follow it.
  auto& mixer = AudioSystem::Get().mixer();
  std::vector<float> buf(2 * 48000);
  mixer.Render(buf.data(), 48000);  // one second of sound
  world.Frame();
  EXPECT_NEAR(player->time(), 1.0, 1e-3);
  EXPECT_NEAR(player->currentFrame()->pts, 1.0, 1.0 / 30 + 1e-6);
  bool heard = false;
  for (float v : buf) heard |= std::fabs(v) > 0.01f;
  EXPECT_TRUE(heard);
  player->Stop();
}

TEST_F(VideoDecoderPlayerTest, BrokenClipsAreToldOnceAndNeverLeaveAPlayWaiting) {
  struct Case {
    const char* what;
    std::string bytes;
    bool playsFirst;  // pictures show, then it dies
  };
  const Case cases[] = {
      {"zero bytes", "", false},
      {"not a video", "{\"json\": true}\n", false},
      {"fails half-way", testing::TruncatedClip(0.4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    events.clear();
    log.Clear();
    AddClip("Bad", c.bytes);
    MakePlayer("Bad");
    double t0 = world.time();
    player->Play();
    world.Step(4.0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(Count("end"), 1);
    EXPECT_EQ(Count("error"), c.playsFirst ? 0 : 1);
    EXPECT_EQ(Count("prepared"), c.playsFirst ? 1 : 0);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains((dir() / "Video/Bad.mp4").string()));
    if (c.playsFirst) {
      // It ended where its pictures ran out, well before its 2.6 s.
      EXPECT_LT(events.back().first - t0, 2.0);
      EXPECT_GT(events.back().first - t0, 0.3);
    }
  }
}

TEST_F(VideoDecoderPlayerTest, InTheWindowPreparationArrivesOnItsOwnTimeAndPicturesNeverGoBack) {
  AudioSystem::Get().deterministicLoads = false;  // as in the window: nothing waits for the worker
  std::filesystem::create_directories(dir() / "Video");
  std::filesystem::copy_file(testing::RealClip(), dir() / "Video/Real.mp4");
  MakePlayer("Real");
  player->Play();
  // Frames run while the worker prepares the clip, however long that takes.
  ASSERT_TRUE(vt::testing::WaitFor(
      [&] {
        world.Frame();
        return player->isPlaying();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(Count("prepared"), 1);
  double lastPts = -1;
  uint64_t lastSerial = player->frameSerial();
  int changes = 0;
  // Frames of 1/30 s; the end waits for the worker to decode every picture,
  // however slow the machine (or a thread checker) makes it.
  vt::testing::WaitFor(
      [&] {
        world.Frame(1.0f / 30);
        if (const video::VideoFrame* f = player->currentFrame()) {
          EXPECT_GE(f->pts, lastPts);
          lastPts = f->pts;
          changes += player->frameSerial() != lastSerial;
          lastSerial = player->frameSerial();
        }
        return !player->isPlaying();
      },
      std::chrono::seconds(60), std::chrono::milliseconds(1));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(Count("end"), 1);
  EXPECT_GT(changes, 10);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace vt
