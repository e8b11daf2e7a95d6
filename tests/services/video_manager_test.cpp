// The video service: name resolution with the attack-mode hand-over, the free
// clip counter, play before preparation, the skip image with its own input
// path, and input always coming back (end, skip, missing and broken clips).
// threaded suite: VideoManagerTest
#include "services/video_manager.h"

#include "belt/card_fixture.h"
#include "platform/input/physics_2d_raycaster.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/ui_hit_test.h"
#include "platform/video/video_test_util.h"

namespace vantor {

using namespace vt;
namespace {

// Fixture with one scene holding three listeners (main canvas, scene raycaster, skip canvas) and
// one video service. Tests drive the service through vm, advance time through world, and read the
// outcome from the helpers below, the log and the recorded actions.
class VideoManagerTest : public testing::CardFixture {
 protected:
  // Set in the constructor so that it is already in force when SetUp builds the belt and loads the
  // scene.
  VideoManagerTest() { vt::AudioSystem::Get().deterministicLoads = true; }

  // The belt comes first because the name tests read and write its attack mode and current
  // character. In the scene, the service's graphicRaycaster points at MainUi, not at VideoUi:
  // holding input must silence the main canvas while the skip button keeps its own working
  // raycaster. No clip called Rally is added by any test, so preloading it is a miss.
  void SetUp() override {
    BuildBelt();
    // The main canvas (a full-screen button) and the scene listen through their
    // own sources; the skip image sits on a canvas of its own.
    ASSERT_TRUE(LoadScene(R"({"objects": [
      {"name": "Cam", "components": [{"type": "Physics2DRaycaster"}]},
      {"name": "MainUi", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "GraphicRaycaster"}],
       "children": [{"name": "Full", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Image", "raycastTarget": true}, {"type": "Button"}]}]},
      {"name": "VideoUi", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 10},
                                          {"type": "GraphicRaycaster"}],
       "children": [{"name": "Skip", "active": false, "components": [
         {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 100]},
         {"type": "Image", "raycastTarget": true},
         {"type": "Button", "onClick": [{"target": "Video", "method": "VideoManager.Skip"}]}]}]},
      {"name": "Video", "components": [
        {"type": "VideoPlayer"},
        {"type": "VideoManager", "SkioImage": "VideoUi/Skip", "RandomScene1": "Rally",
         "graphicRaycaster": "MainUi", "physics2DRaycaster": "Cam"}]}
    ]})"));
    vm = VideoManager::instance.get();
    ASSERT_NE(vm, nullptr);
    // Turns what the player reports into strings such as "play Six", so a test can compare a whole
    // sequence, order included.
    world.observer.onVideo = [this](const std::string& action, const std::string& clip) {
      actions.push_back(action + " " + clip);
    };
    world.Frame();  // everything starts
  }

  // A 0.6 s clip (six pictures at 10 fps) at "Video/<name>".
  void AddClip(const std::string& name, const std::string& bytes = vt::testing::Y4m(16, 16, 6, 10)) {
    // The bytes are Y4M although the file ends in .mp4. Clip paths inside the program carry no
    // extension, so "Six" is stored as Video/Six.mp4 and appears as "Video/Six".
    vt::testing::WriteFile(dir() / ("Video/" + name + ".mp4"), bytes);
  }
  VideoPlayer* player() const { return vm->videoPlayer.get(); }
  bool SkipShown() const { return world.Find("VideoUi/Skip")->activeSelf(); }
  // True when all three input paths are open. One path left closed makes it false, so
  // EXPECT_FALSE(InputOn()) alone does not show that every path is held; the tap test checks the
  // paths separately.
  bool InputOn() const {
    return world.Find("MainUi")->GetComponent<GraphicRaycaster>()->enabled() &&
           world.Find("Cam")->GetComponent<Physics2DRaycaster>()->enabled() && PointerInput::Get().sceneEnabled;
  }
  // The state after a clip is over and nothing follows it. It does not fit a test that sets
  // EventName, because the follow-up preload has by then replaced "none" in curName.
  void ExpectIdle() {
    EXPECT_EQ(vm->curName, "none");
    EXPECT_EQ(vm->count, 1);
    EXPECT_FALSE(SkipShown());
    EXPECT_TRUE(InputOn());
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_EQ(player()->clip(), nullptr);
  }

  VideoManager* vm = nullptr;
  // Grows for the whole test; clear it before comparing the full list inside a loop.
  std::vector<std::string> actions;
};

// ---------------------------------------------------------------- names

TEST_F(VideoManagerTest, ResolvesNamesByTheAttackModeAndHandsTheModeOver) {
  // The inputs are the requested name, the belt's mode and the character; the results are the clip
  // chosen and the mode left on the belt.
  struct Case {
    const char* name;
    VantorState state;
    const char* character;
    const char* clip;
    VantorState after;
  };
  // Every VantorFinal row ends in None, even where the mode picked no special clip: Ys with Vantor
  // plays plain VantorFinal and still clears Ys. The Ktorrak names react to Blast alone, by adding
  // "1", and of the two just KtorrakFinal clears it. KtorrakFinal in Slash leaves Slash standing,
  // and the last two names ignore the mode.
  const Case cases[] = {
      {"VantorFinal", VantorState::Fs, "Vantor", "VantorFinalFs", VantorState::None},
      {"VantorFinal", VantorState::Fs, "VantorVe", "VantorFinalFs", VantorState::None},
      {"VantorFinal", VantorState::Blast, "Vantor", "VantorFinalBlast", VantorState::None},
      {"VantorFinal", VantorState::Blast, "VantorVe", "VantorVeFinalBlast", VantorState::None},
      {"VantorFinal", VantorState::Slash, "Vantor", "VantorFinalSlash", VantorState::None},
      {"VantorFinal", VantorState::Slash, "VantorVe", "VantorFinalSlash", VantorState::None},
      {"VantorFinal", VantorState::Ys, "Vantor", "VantorFinal", VantorState::None},
      {"VantorFinal", VantorState::Ys, "VantorVe", "VantorVeFinalYs", VantorState::None},
      {"VantorFinal", VantorState::None, "Vantor", "VantorFinal", VantorState::None},
      {"VantorFinal", VantorState::None, "VantorVe", "VantorVeFinal", VantorState::None},
      {"Ktorrak", VantorState::Blast, "VantorK", "Ktorrak1", VantorState::Blast},
      {"KtorrakFinal", VantorState::Blast, "VantorK", "KtorrakFinal1", VantorState::None},
      {"Ktorrak", VantorState::None, "VantorK", "Ktorrak", VantorState::None},
      {"KtorrakFinal", VantorState::Slash, "VantorK", "KtorrakFinal", VantorState::Slash},
      {"Kpellix", VantorState::Blast, "VantorK", "Kpellix", VantorState::Blast},
      {"Corvaneflame", VantorState::Ys, "Corvane", "Corvaneflame", VantorState::Ys},
  };
  // Written before the first preload, because a name without a file leaves preloadedVideoClip null
  // and the path checks would have nothing to read. Clips named twice in the table are simply
  // written again.
  for (const Case& c : cases) AddClip(c.clip);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + c.character + " in " + EnumName(c.state));
    curChar()->SetName(c.character);
    belt()->vantorState = c.state;
    // False means prepare without playing, so the cases can follow one another without input being
    // held.
    vm->PreloadVideo(c.name, false);
    EXPECT_EQ(vm->curName, c.clip);
    ASSERT_NE(vm->preloadedVideoClip, nullptr);
    EXPECT_EQ(vm->preloadedVideoClip->path, std::string("Video/") + c.clip);
    ASSERT_NE(player()->clip(), nullptr);
    EXPECT_EQ(player()->clip()->path, std::string("Video/") + c.clip);
    EXPECT_EQ(belt()->vantorState, c.after);
  }
  // The hand-over: a finishing clip ends the blast, so the rider-7 clip after it is the first take.
  belt()->vantorState = VantorState::Blast;
  curChar()->SetName("VantorVe");
  vm->PreloadVideo("VantorFinal", false);
  vm->PreloadVideo("Ktorrak", false);
  // Blast would have given Ktorrak1, as in the table; the VantorFinal preload just before has
  // already set the mode to None.
  EXPECT_EQ(vm->curName, "Ktorrak");
}

// The bare name has no clip here; the service has to append 0 or 1 to it.
TEST_F(VideoManagerTest, TheHerosNamesTakeEitherTakeAtRandom) {
  for (const char* clip : {"Vantor0", "Vantor1", "VantorVe0", "VantorVe1"}) AddClip(clip);
  for (std::string base : {"Vantor", "VantorVe"}) {
    std::map<std::string, int> seen;
    // If both takes are equally likely, 60 draws miss one of them with a chance of about 2 in
    // 2^60, so the test does not flicker.
    for (int i = 0; i < 60; ++i) {
      vm->PreloadVideo(base, false);
      ++seen[vm->curName];
      EXPECT_EQ(player()->clip()->path, "Video/" + vm->curName);
    }
    // Exactly two names also rules out the bare base name and the other character's takes.
    EXPECT_EQ(seen.size(), 2u) << base;
    EXPECT_GT(seen[base + "0"], 0);
    EXPECT_GT(seen[base + "1"], 0);
  }
}

// The counter starts at 1, and a request made at 1 does not play. Each request raises it, and from
// 4 it goes back to 2 instead of 1, so later requests keep playing until a stop resets it.
TEST_F(VideoManagerTest, PlayFreeVideoPlaysFromItsSecondCallAndCyclesItsCounter) {
  AddClip("Free", vt::testing::Y4m(16, 16, 60, 10));  // 6 s: still playing through the calls
  const bool autoplay[] = {false, true, true, true, true, true, true};
  // Fourth call: the counter stands at 4, the clip may play, and the counter becomes 2. Had it
  // become 1, the fifth call would only prepare.
  const int countAfter[] = {2, 3, 4, 2, 3, 4, 2};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    vm->PlayFreeVideo("Free");
    EXPECT_EQ(vm->canPlayVideo, autoplay[i]);
    EXPECT_EQ(vm->count, countAfter[i]);
  }
  vm->StopVideo();
  EXPECT_EQ(vm->count, 1);
  // The stop put the counter back to 1, so this counts as a first request again.
  vm->PlayFreeVideo("Free");
  EXPECT_FALSE(vm->canPlayVideo);
}

// The first free request only prepares; the second, made while that clip is
// still preparing or already prepared (or for another clip), plays once ready.
TEST_F(VideoManagerTest, TheSecondFreeRequestPlaysWhetherItsClipIsPreparingOrReady) {
  AddClip("Free");
  AddClip("Other");
  struct Case {
    const char* second;
    double gap;  // seconds between the two requests
  };
  // A gap of 0 sends the second request while the first clip is still preparing; 0.5 s is enough
  // for it to be ready.
  const Case cases[] = {{"Free", 0}, {"Free", 0.5}, {"Other", 0}, {"Other", 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " after " + std::to_string(c.gap));
    // The previous case left its end and stop entries, which would break the full comparison
    // below.
    actions.clear();
    log.Clear();
    vm->PlayFreeVideo("Free");
    world.Step(c.gap);
    EXPECT_FALSE(player()->isPlaying()) << "the first request only prepares";
    vm->PlayFreeVideo(c.second);
    world.Frame();
    EXPECT_TRUE(player()->isPlaying());
    EXPECT_TRUE(SkipShown());
    EXPECT_FALSE(InputOn());
    const std::string second = c.second;
    // The second request preloads and prepares anew even when it names the same clip, and there is
    // a single play entry.
    EXPECT_EQ(actions, (std::vector<std::string>{"preload Free", "prepare Free", "preload " + second,
                                                 "prepare " + second, "play " + second}));
    EXPECT_TRUE(log.Contains("Video is preloaded and ready to play."));
    EXPECT_FALSE(log.Contains("Video is not prepared or preloaded."));
    world.Step(1.0);  // the 0.6 s clip runs to its end
    // Also the precondition of the next case: the counter must be back at 1 for its first request
    // to hold still.
    ExpectIdle();
  }
}

// ---------------------------------------------------------------- playing

TEST_F(VideoManagerTest, PreparedClipWaitsThenPlaysAtOnceAndRunsToItsEnd) {
  AddClip("Six");
  vm->PreloadVideo("Six", false);
  world.Step(0.5);
  EXPECT_TRUE(player()->isPrepared());
  EXPECT_FALSE(player()->isPlaying());  // prepared, waiting for the call
  EXPECT_FALSE(SkipShown());
  vm->PlayPreloadedVideo();
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(SkipShown());
  EXPECT_FALSE(InputOn());
  vm->PlayPreloadedVideo();  // a second call while playing changes nothing
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  // 0.5 s lies inside the 0.6 s clip; the further 0.2 s makes 0.7 s and passes its end.
  world.Step(0.5);
  EXPECT_TRUE(player()->isPlaying());
  world.Step(0.2);
  ExpectIdle();
  // One play entry for two play calls, and the end is reported before the stop that it causes.
  EXPECT_EQ(actions, (std::vector<std::string>{"preload Six", "prepare Six", "play Six", "end Six", "stop Six"}));
  // Right after a stop there is nothing to play.
  vm->PlayPreloadedVideo();
  // A play call without a clip must not take input, since no end would come to give it back.
  EXPECT_FALSE(SkipShown());
  EXPECT_TRUE(InputOn());
}

TEST_F(VideoManagerTest, PlayBeforePreparationHoldsInputAtOnceAndPlaysWhenReady) {
  AddClip("Six");
  vm->PreloadVideo("Six", false);
  vm->PlayPreloadedVideo();  // same frame: not prepared yet
  EXPECT_TRUE(log.Contains("Video is not prepared or preloaded."));
  EXPECT_TRUE(vm->canPlayVideo);
  EXPECT_TRUE(SkipShown());
  // Input is held from the call, not from the first picture, so a tap cannot slip through while
  // the clip prepares.
  EXPECT_FALSE(InputOn());
  EXPECT_FALSE(player()->isPlaying());
  world.Frame();
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(log.Contains("Video is preloaded and ready to play."));
  world.Step(1.0);
  ExpectIdle();
}

TEST_F(VideoManagerTest, TheEndASkipAndAStopAllBringInputBack) {
  enum class How { End, SkipTap, Stop };
  const How hows[] = {How::End, How::SkipTap, How::Stop};
  AddClip("Long", vt::testing::Y4m(16, 16, 20, 10));  // 2 s
  // The operation named by EventName runs right after each stop: here it
  // prepares the scene's free clip, which is missing.
  vm->EventName = "NextVideo";
  for (How how : hows) {
    SCOPED_TRACE(int(how));
    vm->PlayVideo2("Long");
    world.Frame();
    ASSERT_TRUE(player()->isPlaying());
    ASSERT_FALSE(InputOn());
    // The scene and the main canvas are deaf; the skip image still hears.
    Vec2 centre{540, 960}, corner{100, 100};
    // Skip is 200 by 100 around the middle of the canvas, so centre lands on it and corner falls
    // well outside.
    Component* onSkip = UIHitTest::TopMost(centre);
    ASSERT_NE(onSkip, nullptr);
    EXPECT_EQ(onSkip->gameObject(), world.Find("VideoUi/Skip"));
    // Null although the main canvas has a full-screen button: its raycaster is off. The next check
    // covers the scene's path, which is switched separately.
    EXPECT_EQ(UIHitTest::TopMost(corner), nullptr);
    EXPECT_EQ(PointerInput::Get().TargetAt(corner).object, nullptr);
    world.Step(0.5);
    if (how == How::SkipTap) {
      // Press and release get a frame each, so the tap travels through the button's onClick to
      // VideoManager.Skip as a real one would.
      PointerInput::Get().PointerDown(centre);
      world.Frame();
      PointerInput::Get().PointerUp(centre);
      world.Frame();
    } else if (how == How::Stop) {
      vm->StopVideo();
    } else {
      // With the 0.5 s already played this makes 2.5 s, past the end of the 2 s clip.
      world.Step(2.0);
    }
    world.Step(0.1);
    EXPECT_FALSE(SkipShown());
    EXPECT_TRUE(InputOn());
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_EQ(vm->count, 1);
    // Guards the index size() - 2 below.
    ASSERT_GE(actions.size(), 2u);
    // The follow-up runs after the stop. The other order would let the stop wipe out the clip just
    // preloaded.
    EXPECT_EQ(actions[actions.size() - 2], "stop Long");
    EXPECT_EQ(actions.back(), "preload Rally");
    EXPECT_EQ(vm->curName, "Rally");
    Component* corner_ = UIHitTest::TopMost(corner);
    ASSERT_NE(corner_, nullptr);
    EXPECT_EQ(corner_->gameObject(), world.Find("MainUi/Full"));
  }
}

// Both ways to play are tried, the autoplay flag and an explicit call; neither may hold input for
// a clip that does not exist.
TEST_F(VideoManagerTest, AMissingClipIsSkippedWithInputLeftOn) {
  vm->PreloadVideo("Nowhere", true);
  EXPECT_EQ(vm->curName, "Nowhere");
  EXPECT_EQ(vm->preloadedVideoClip, nullptr);
  EXPECT_FALSE(vm->HasPreloadedClip());
  vm->PlayPreloadedVideo();
  world.Step(0.2);
  EXPECT_FALSE(SkipShown());
  EXPECT_TRUE(InputOn());
  EXPECT_EQ(player()->clip(), nullptr);
  // One warning for the preload, with none added by the play call or the frames after it.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Video/Nowhere"));
}

TEST_F(VideoManagerTest, WithoutAPlayerNothingIsHeldAndNoClipCountsAsReady) {
  AddClip("Six");
  // Takes the scene's service out of the way, so the bare one is the service under test.
  vm->gameObject()->SetActive(false);
  GameObject* bare = world.CreateObject("BareVideo");
  auto* lone = bare->AddComponent<VideoManager>();
  EXPECT_TRUE(log.Contains("no video player"));
  // Wired by hand so that a wrongly shown skip image would be visible to SkipShown.
  lone->skipImage = Ref<GameObject>(world.Find("VideoUi/Skip"));
  lone->PreloadVideo("Six", false);
  EXPECT_NE(lone->preloadedVideoClip, nullptr);
  // The clip itself was found, as the line above shows; without a player it still does not count
  // as ready.
  EXPECT_FALSE(lone->HasPreloadedClip());  // a card keeps its own voice lines
  lone->PlayPreloadedVideo();
  EXPECT_FALSE(SkipShown());
  EXPECT_TRUE(InputOn());
}

TEST_F(VideoManagerTest, BrokenClipsNeverLeaveInputOff) {
  struct Case {
    const char* what;
    std::string bytes;
    bool waitFirst;  // prepared (or failed) before the play call
  };
  // The failure arrives at a different moment in each: after the play call, before it, and in the
  // middle of playing. Input has to come back from all of them.
  const Case cases[] = {
      {"zero bytes, played before it fails", "", false},
      {"zero bytes, failed before the play call", "", true},
      {"not a video", "RIFF....WAVEfmt \n", false},
      {"fails half-way", vt::testing::TruncatedClip(0.4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count of log lines below is per case, and every case reuses the file name Bad.
    log.Clear();
    AddClip("Bad", c.bytes);
    vm->PreloadVideo("Bad", false);
    if (c.waitFirst) world.Step(0.1);
    vm->PlayPreloadedVideo();
    world.Step(3.0);
    EXPECT_FALSE(SkipShown());
    EXPECT_TRUE(InputOn());
    EXPECT_FALSE(player()->isPlaying());
    int naming = 0;
    // Each comparison adds 0 or 1, giving the number of lines that name the file: a broken clip is
    // reported once, not once per frame.
    for (auto& l : log.lines()) naming += l.text.find("Video/Bad.mp4") != std::string::npos;
    EXPECT_EQ(naming, 1);
  }
}

TEST_F(VideoManagerTest, SwitchingTheServiceOffMidClipBringsInputBack) {
  AddClip("Long", vt::testing::Y4m(16, 16, 30, 10));
  vm->PlayVideo2("Long");
  world.Step(0.5);
  ASSERT_TRUE(player()->isPlaying());
  ASSERT_FALSE(InputOn());
  // The checks follow without a frame in between, so the release has to happen during the
  // deactivation itself; a switched-off service cannot be counted on for a later update.
  vm->gameObject()->SetActive(false);
  EXPECT_FALSE(SkipShown());
  EXPECT_TRUE(InputOn());
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_EQ(vm->curName, "none");
}

TEST_F(VideoManagerTest, APreloadWhilePlayingHandsTheNewClipOverAtOnce) {
  AddClip("First", vt::testing::Y4m(16, 16, 30, 10));
  AddClip("Second");
  vm->PlayVideo2("First");
  world.Step(0.5);
  ASSERT_TRUE(player()->isPlaying());
  vm->PlayVideo2("Second");
  // Checked before any frame runs: the player already holds the new clip.
  EXPECT_EQ(player()->clip()->path, "Video/Second");
  world.Frame();
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_EQ(vm->curName, "Second");
  // Enough for the 0.6 s second clip, while the 3 s first clip would still be running at this
  // point. Being idle therefore shows that the second one played.
  world.Step(1.0);
  ExpectIdle();
}

}  // namespace
}  // namespace vantor
