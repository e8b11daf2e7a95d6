// A card's clip through the real binary and the bundled scene: the trace's
// video events with the resolved names, input held while the clip plays and
// back after it, the swap 0.5 s after the play, and the skip image's picture.
// The completed forms' clips with the device: long enough that the device,
// left docked, seats itself in the belt while its clip still plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "scenarios/run_vantor.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ReadAll;
using vt::testing::RunVantor;

TEST(VideoRoadTest, ACardClipPlaysWithTheSkipImageAndInputHeldUntilItEnds) {
  vt::testing::TempFolder shots("vantor-video-road");
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/video_road.txt");
  auto run = RunVantor(script, "--seed 5 --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(shots / "card-video.png"));

  auto videos = run.Of("video");
  std::vector<std::string> seen;
  for (auto& v : videos) seen.push_back(v["action"].get<std::string>() + " " + v["clip"].get<std::string>());
  const std::vector<std::string> want = {"preload Corvaneflame", "prepare Corvaneflame", "play Corvaneflame",
                                         "end Corvaneflame", "stop Corvaneflame"};
  ASSERT_EQ(seen, want);
  double preload = videos[0]["t"], play = videos[2]["t"], end = videos[3]["t"];
  // Played 0.5 s after the preload, as a card without the name line does; ended after the 3 s clip.
  EXPECT_NEAR(play - preload, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(end - play, 3.0, 2.0 / 60 + 1e-6);
  // The skip image is up exactly while the clip plays.
  int shown = run.Find({{"ev", "active"}, {"object", "VideoCanvas/Skip"}, {"active", true}});
  int hidden = run.Find({{"ev", "active"}, {"object", "VideoCanvas/Skip"}, {"active", false}});
  ASSERT_GE(shown, 0);
  ASSERT_GT(hidden, shown);
  EXPECT_DOUBLE_EQ(run.events[shown]["t"].get<double>(), play);
  EXPECT_DOUBLE_EQ(run.events[hidden]["t"].get<double>(), end);
  // The swap comes half a second after the play, and no skill sound after a clip.
  int made = run.Find({{"ev", "create"}, {"object", "CharPos/Corvaneflame"}});
  ASSERT_GE(made, 0);
  EXPECT_NEAR(run.events[made]["t"].get<double>() - play, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_EQ(run.Find({{"ev", "sound"}, {"path", "Audio/skill"}}), -1);
  EXPECT_EQ(run.Find({{"ev", "sound"}, {"path", "Audio/Card/Corvaneflame/type1"}}), -1);
  // The drag during the clip reached nothing: the belt did not open again.
  int lastOpen = -1;
  for (int i = 0; i < int(run.events.size()); ++i)
    if (run.events[i].value("ev", "") == "sound" && run.events[i].value("path", "") == "Audio/VantorDriver/open")
      lastOpen = i;
  ASSERT_GE(lastOpen, 0);
  EXPECT_LE(run.events[lastOpen]["t"].get<double>(), preload + 1e-9);
}

TEST(VideoRoadTest, WithoutTheSwitchTheSameCardKeepsItsVoiceAndSkillSound) {
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/video_road.txt");
  const std::string on = "toggle @Toggle:VideoToggle on";
  script.replace(script.find(on), on.size(), "toggle @Toggle:VideoToggle off");
  script.replace(script.find("shot card-video"), 15, "wait 0.1");
  auto run = RunVantor(script, "--seed 5", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.Of("video").empty());
  EXPECT_GE(run.Find({{"ev", "sound"}, {"path", "Audio/Card/Corvaneflame/type1"}}), 0);
  EXPECT_GE(run.Find({{"ev", "sound"}, {"path", "Audio/skill"}}), 0);
}

// The device asks 11 s after starting the completed form's clip whether it still
// plays; the bundled clips run past that, so the device seats itself.
TEST(VideoRoadTest, TheCompletedFormsClipStillPlaysWhenTheDeviceSeatsItself) {
  const std::string road = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/device_video_road.txt");
  // The super form: the device's own change called before any rider is pressed.
  std::string super = road;
  size_t from = super.find("tap @ZentabButton:ambrel"), to = super.find("# The clip starts");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  super.replace(from, to - from, "call @Zentab:Zentab Zentab.Henshin\n");
  struct Case {
    const char* what;
    std::string script;
    const char* clip;
  };
  const Case cases[] = {{"completed", road, "VantorK"}, {"super completed", super, "VantorKSuper"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clip's pictures bring in the GL driver: a shots folder keeps its own leaks out of the sanitizer's count.
    vt::testing::TempFolder shots("vantor-video-road");
    auto run = RunVantor(c.script, "--seed 3 --shots '" + shots.string() + "'", "Main");
    ASSERT_EQ(run.status, 0) << run.err;
    int play = run.Find({{"ev", "video"}, {"action", "play"}, {"clip", c.clip}});
    ASSERT_GE(play, 0);
    double played = run.events[play]["t"];
    int seated = run.Find({{"ev", "field"}, {"field", "Zentab.isInbelt"}, {"value", true}}, play);
    ASSERT_GE(seated, 0) << "the device never seated itself";
    int end = run.Find({{"ev", "video"}, {"action", "end"}, {"clip", c.clip}}, play);
    ASSERT_GT(end, seated) << "the clip ended before the device's check";
    EXPECT_NEAR(run.events[seated]["t"].get<double>() - played, 11.0, 1.0 / 60 + 1e-6);
    // Nothing stopped the clip early: it ran to its own end, and the form it shows
    // came while it played.
    EXPECT_EQ(run.Find({{"ev", "video"}, {"action", "stop"}, {"clip", c.clip}}, play), end + 1);
    // Both forms come from the completed form's template.
    int made = run.Find({{"ev", "create"}, {"object", "CharPos/VantorK"}});
    ASSERT_GE(made, 0);
    EXPECT_GT(made, play);
    EXPECT_LT(made, seated);
  }
}

}  // namespace
