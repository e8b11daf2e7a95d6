// The device's transformations and light shows: the times of the two
// transformation timelines, the seat in the belt from every state, the super
// roll call, the seat taken while the video plays, what an earlier showing left
// pending, and the final attack with its summoned riders and card wall.
#include <algorithm>

#include "device/zentab_fixture.h"

namespace vantor {

using namespace vt;
namespace {

using testing::DeviceOptions;
using testing::kFrame;
using testing::kRiders;

// Follows the device through its transformations, its seat in the belt and the final attack, and
// compares events with times counted from one button press or push. Most tests show the device,
// press riders, clear the records, note the time and let Until run to each event in turn. Docked,
// AllRidersDark and Named read the present scene, while Created counts templates recorded since
// Watch. FinalAttackTest adds Ready, which starts from a completed and seated device.
class ZentabHenshinTest : public testing::ZentabFixture {
 protected:
  bool Docked() const { return device()->parent() == world.Find("Belt/ZentabPos"); }
  bool AllRidersDark() const {
    for (int i = 0; i < 9; ++i)
      if (R(i)->Level() > 0) return false;
    return true;
  }
  bool Named(const std::string& n) const { return curChar() && curChar()->name() == n; }
  int Created(const std::string& tmpl) const {
    return static_cast<int>(std::count(created.begin(), created.end(), tmpl));
  }
  void Watch() {
    world.observer.onCreate = [this](GameObject*, const std::string& t) { created.push_back(t); };
  }
  std::vector<std::string> created;
};

// ---------------------------------------------------------------- the timelines

TEST_F(ZentabHenshinTest, ThePlainTransformationKeepsItsTimes) {
  Build();
  ShowAndEnter();
  PressAll();
  Forget();
  double t0 = world.time();
  // Press takes effect within the call: the state, the start sound and the cleared rider presses
  // are checked before a single frame runs.
  B("vantor")->Press();
  EXPECT_EQ(z()->zentabState, ZentabState::Henshining);
  EXPECT_EQ(SoundTimes("Audio/Zentab/start"), std::vector<double>{t0});
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(R(i)->havePress);
  // From here on the calls share t0 and are listed in the order of the timeline. Moving an earlier
  // event below a later one would measure the later time for it.
  EXPECT_NEAR(Until(t0, [&] { return Docked(); }), 1.4, kFrame);
  EXPECT_NEAR(Until(t0, [&] { return SoundCount("Audio/Zentab/henshin") == 1; }), 2.4, kFrame);
  EXPECT_NEAR(Until(t0, [&] { return world.Find("Belt/CharPos/KEffect") != nullptr; }), 3.4, kFrame);
  // Two frames of tolerance, since both the start of the fade at 3.4 s and its end after 0.5 s
  // fall on frame limits.
  EXPECT_NEAR(Until(t0, [&] { return AllRidersDark(); }), 3.4 + 0.5, 2 * kFrame) << "lights out from 3.4 s";
  EXPECT_NEAR(Until(t0, [&] { return world.Find("Belt/CharPos/VantorK") != nullptr; }), 4.7, kFrame);
  EXPECT_EQ(TriggerTimes("BeltBody", "k").size(), 1u);
  EXPECT_NEAR(TriggerTimes("BeltBody", "k")[0] - t0, 4.7, kFrame);
  EXPECT_FALSE(world.Find("SmallBelt")->activeSelf());
  // The new object appears under CharPos at 4.7 s, but the belt's curChar changes only about 0.1 s
  // later, so the two are waited for separately.
  EXPECT_NEAR(Until(t0, [&] { return Named("VantorK"); }), 4.8, 2 * kFrame);
  EXPECT_NEAR(Until(t0, [&] { return z()->zentabState == ZentabState::AfterHenshin; }), 9.7, kFrame);
  ASSERT_EQ(TriggerTimes("BeltBody", "exit").size(), 1u);
  EXPECT_NEAR(TriggerTimes("BeltBody", "exit")[0] - t0, 9.7, kFrame);
  EXPECT_TRUE(z()->boxCollider2->enabled()) << "docked after the transformation: grabbable";
  EXPECT_FALSE(z()->zentabDrag->haveDrag);
  // The riders light up once more when the transformation closes, so darkness is checked only
  // after that flash has had time to fade.
  world.Step(2);
  EXPECT_TRUE(AllRidersDark()) << "the closing flash ends dark";
  EXPECT_EQ(SoundCount("Audio/Zentab/henshinsuper"), 0);
}

TEST_F(ZentabHenshinTest, TheSuperTransformationKeepsItsTimesAndClosesTheBackground) {
  // VantorVe as the current character is what makes the device super; isSuper is already set once
  // the card is in and before any rider is pressed.
  Build({.character = "VantorVe"});
  ShowAndEnter();
  ASSERT_TRUE(z()->isSuper);
  PressAll();
  Forget();
  double t0 = world.time();
  B("vantor")->Press();
  EXPECT_NEAR(Until(t0, [&] { return Docked(); }), 1.4, kFrame);
  EXPECT_NEAR(Until(t0, [&] { return SoundCount("Audio/Zentab/henshinsuper") == 1; }), 2.4, kFrame);
  world.Step(0.1 + kFrame);
  EXPECT_GT(B("vantor")->Level(), 0.99f) << "the hero button lights with the super sound";
  // The effect follows the sound by 0.5 s here and by 1 s in the plain form. The character comes
  // 1.3 s after the effect in both: 2.9 + 1.3 = 4.2 and 3.4 + 1.3 = 4.7.
  EXPECT_NEAR(Until(t0, [&] { return world.Find("Belt/CharPos/KEffect") != nullptr; }), 2.9, kFrame);
  EXPECT_NEAR(Until(t0, [&] { return world.Find("Belt/CharPos/VantorKSuper") != nullptr; }), 4.2, kFrame);
  EXPECT_TRUE(z()->vkbgOpen());
  EXPECT_NEAR(Until(t0, [&] { return z()->zentabState == ZentabState::AfterHenshin; }), 9.543, kFrame);
  ASSERT_EQ(TriggerTimes("Vkbg", "close").size(), 1u);
  EXPECT_NEAR(TriggerTimes("Vkbg", "close")[0] - t0, 9.543, kFrame);
  EXPECT_FALSE(z()->vkbgOpen());
  EXPECT_EQ(SoundCount("Audio/Zentab/henshin"), 0);
}

// ---------------------------------------------------------------- into the belt

// The super roll call after a push into the belt before the nine riders are
// complete, with none, one and three riders pressed beforehand.
TEST_F(ZentabHenshinTest, PushedInEarlyTheDeviceCallsAllNineThenTheHero) {
  const std::vector<std::vector<int>> pressed = {{}, {4}, {0, 7, 8}};
  for (auto& before : pressed) {
    SCOPED_TRACE(::testing::PrintToString(before));
    world.Clear();
    // The belt starts closed, so InBelt has to open it first. The checks below expect the open
    // state and the icon without the opening sound.
    Build({.beltState = "Close"});
    ShowAndEnter();
    for (int i : before) R(i)->Press();
    world.Step(2);
    Forget();
    double t0 = world.time();
    z()->InBelt();
    EXPECT_EQ(z()->zentabState, ZentabState::Henshining);
    EXPECT_EQ(SoundTimes("Audio/Zentab/starts"), std::vector<double>{t0});
    // The belt opened without its own opening.
    EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);
    EXPECT_EQ(SoundCount("Audio/VantorDriver/open"), 0);
    EXPECT_TRUE(world.Find("UI/Icon")->activeSelf());
    // A tenth of a second is enough for the parts to arrive: the halves go from 2 to 7.15 units
    // off centre, the middle turns from 40 degrees to 0 and Main slides to x = -13.37.
    world.Step(0.1 + kFrame);
    EXPECT_NEAR(world.Find("Belt/Left")->transform().localPosition().x, -7.15f, 1e-4);
    EXPECT_NEAR(world.Find("Belt/Right")->transform().localPosition().x, 7.15f, 1e-4);
    EXPECT_NEAR(world.Find("Belt/Center")->transform().localEulerAngles().z, 0, 1e-3);
    EXPECT_NEAR(world.Find("Belt/Main")->transform().localPosition().x, -13.37f, 1e-4);
    EXPECT_TRUE(world.Find("Belt/Left")->GetComponent<LinkedDragger3Objects>()->wasAtMin);
    EXPECT_TRUE(world.Find("Belt/Right")->GetComponent<LinkedDragger3Objects>()->wasAtMax);

    // Until returns seconds since t0, so t0 is added back to get a world time. The sounds gathered
    // below are those played up to this start.
    double start = t0 + Until(t0, [&] { return SoundCount("Audio/Zentab/start") == 1; });
    EXPECT_NEAR(start - t0, 5.95, kFrame);
    EXPECT_GT(B("vantor")->Level(), 0) << "the hero button lights with the start";
    std::vector<std::string> called;
    std::vector<double> at;
    for (auto& s : sounds)
      if (s.path.rfind("Audio/Zentab/Super/", 0) == 0) {
        // The prefix Audio/Zentab/Super/ is 19 characters long, which leaves the bare rider name.
        called.push_back(s.path.substr(19));
        at.push_back(s.t - t0);
      }
    const std::vector<std::string> order = {"torrak", "corvane", "sorin",  "wrenna", "pellix",
                                            "ulvane", "ambrel",  "noctra", "jastro"};
    EXPECT_EQ(called, order);
    ASSERT_EQ(at.size(), 9u);
    // The first call comes at 0.75 s and the ninth at 0.75 + 0.5 * 8 = 4.75 s, that is 1.2 s
    // before the start sound. Riders pressed beforehand are called again in their turn and do not
    // shorten the sequence.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(at[k], 0.75 + 0.5 * k, kFrame) << order[k];
    EXPECT_EQ(SoundCount("Audio/Zentab/superpress"), 9);
    EXPECT_TRUE(z()->isSuper);
    world.Step(10);
    EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin);
    EXPECT_TRUE(Named("VantorKSuper"));
    EXPECT_TRUE(z()->isInbelt);
    EXPECT_EQ(device()->parent(), world.root()) << "a seated device does not dock";
  }
}

// Pushing the device in from the other states seats it and ensures the
// completed character at once; a timeline that was running ends for good.
TEST_F(ZentabHenshinTest, PushedInFromEveryOtherStateTheDeviceCompletesAtOnce) {
  // The setups stand for different moments of the push: no card yet, nine riders pressed but no
  // hero, 2 s into the timeline, and 10 s after the hero press, when it has finished.
  enum Setup { BeforeCard, Waiting, MidTimeline, Completed };
  struct Case {
    const char* what;
    Setup setup;
    bool super;
    bool creates;  // InBelt itself makes the completed character
  };
  const std::vector<Case> cases = {{"before the card", BeforeCard, false, true},
                                   {"waiting", Waiting, false, true},
                                   {"waiting, super", Waiting, true, true},
                                   {"mid timeline", MidTimeline, false, true},
                                   {"completed", Completed, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    created.clear();
    Build({.character = c.super ? "VantorVe" : "People"});
    Watch();
    if (c.setup == BeforeCard) {
      device()->SetActive(true);
      world.Frame();
    } else {
      ShowAndEnter();
      PressAll();
      if (c.setup != Waiting) B("vantor")->Press();
      // At 2.0 s the device has docked (1.4 s) but neither the henshin sound (2.4 s) nor the new
      // character (4.7 s) has come, so most of the timeline is still pending when InBelt cuts in.
      world.Step(c.setup == MidTimeline ? 2.0 : 10.0);
    }
    // In the completed setup a VantorK was already made before the push, so the count is compared
    // with this starting value.
    int before = Created("Prefabs/Character/VantorK");
    Forget();
    double t0 = world.time();
    z()->InBelt();
    EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin);
    EXPECT_TRUE(z()->isInbelt);
    EXPECT_EQ(SoundCount("Audio/Zentab/inbelt"), 1);
    EXPECT_EQ(TriggerCount("BeltBody", "exit"), 1);
    EXPECT_EQ(TriggerCount("Lights", "flash"), 1);
    EXPECT_EQ(TriggerCount("Device/InBelt", "press"), 1);
    EXPECT_EQ(TriggerCount("Device/InBelt1", "press"), 1);
    EXPECT_FALSE(z()->vkbgOpen());
    EXPECT_FALSE(z()->boxCollider2->enabled());
    world.Step(0.2);
    EXPECT_GT(R(0)->Level(), 0.99f) << "every light flashes once";
    EXPECT_GT(B("vantor")->Level(), 0.99f);
    // Together with the 0.2 s above this reaches 8.7 s after the push. A timeline interrupted at
    // 2.0 s would have made its character at 2.7 s and ended at 7.7 s, so anything left of it
    // would show.
    world.Step(8.5);
    // The super hero comes from the same VantorK template and only its object name differs, so one
    // template path serves for both forms.
    EXPECT_EQ(Created("Prefabs/Character/VantorK") - before, c.creates ? 1 : 0);
    EXPECT_TRUE(Named(c.super ? "VantorKSuper" : "VantorK"));
    EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin) << "nothing of the timeline came back";
    // The wall's logo roll call.
    EXPECT_EQ(SoundCount("Audio/Zentab/flashlogo1"), 8);
    auto end = SoundTimes("Audio/Zentab/flashlogoEnd");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(end[0] - t0, 5.417, kFrame);
    // Opened by the new character (or still open from the timeline's) and closed at once.
    EXPECT_EQ(TriggerCount("Vkbg", "close"), 1);
    // Brings the time to 13.7 s after the push, past the point where a 10 s close would have sent
    // a second trigger.
    world.Step(5);
    EXPECT_EQ(TriggerCount("Vkbg", "close"), 1) << "the 10 s close was cancelled";
  }
}

TEST_F(ZentabHenshinTest, WhileTheVideoPlaysTheDeviceSeatsItselfAndNotAfterItEnded) {
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "still playing" : "clip ended");
    world.Clear();
    Build({.video = true});
    SetVideoPlaying(playing);
    Forget();
    ShowAndEnter();
    PressAll();
    double t0 = world.time();
    B("vantor")->Press();
    EXPECT_EQ(SoundCount("Audio/Zentab/henshin"), 0);
    // Stops between the two exits: the timeline's own is past at about 9.7 s, and the next is due
    // at 1.8 + 11 = 12.8 s.
    world.Step(12.5);
    EXPECT_EQ(TriggerCount("BeltBody", "exit"), 1) << "the timeline's own";
    double at = Until(t0, [&] { return TriggerCount("BeltBody", "exit") == 2; });
    EXPECT_NEAR(at, 1.8 + 11, kFrame);
    EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin);
    // The second exit fires in both rows. What depends on the video is whether the device ends up
    // seated, and the positions below follow from that.
    EXPECT_EQ(z()->isInbelt, playing);
    world.Step(0.3);
    if (playing) {
      EXPECT_NEAR(device()->transform().localPosition().x, -12.4f, 1e-4);
      EXPECT_NEAR(world.Find("Belt/Main")->transform().localPosition().x, -13.37f, 1e-4);
      EXPECT_TRUE(z()->zentabDrag->haveDrag);
      EXPECT_FALSE(z()->boxCollider2->enabled());
    } else {
      EXPECT_TRUE(Docked());
      EXPECT_NEAR(device()->transform().localPosition().x, 0, 1e-4);
      EXPECT_NEAR(world.Find("Belt/Main")->transform().localPosition().x, 0, 1e-4);
    }
  }
}

// Closing and showing the device again while the transformation's steps, the
// video seat and the docking are still pending: none of them reaches the new showing.
TEST_F(ZentabHenshinTest, WhatAnEarlierShowingLeftPendingDoesNotActOnTheNext) {
  // On the plain timeline these moments lie before the docking at 1.4 s, just after it, and
  // between the effect at 3.4 s and the character at 4.7 s, so each leaves a different set of
  // steps pending.
  for (double closeAt : {0.5, 1.41, 3.5}) {
    SCOPED_TRACE(closeAt);
    world.Clear();
    created.clear();
    Build({.video = true});
    SetVideoPlaying(true);
    Watch();
    ShowAndEnter();
    PressAll();
    B("vantor")->Press();
    world.Step(closeAt);
    z()->CloseZentab();
    device()->SetActive(false);
    world.Frame();
    device()->SetActive(true);
    world.Frame();
    // Taken after the second showing, so a character made before the closing does not count
    // against the new one.
    int madeK = Created("Prefabs/Character/VantorK");
    triggers.clear();
    // Fifteen seconds outlast the pending steps, including the video seat due 12.8 s after the
    // press.
    world.Step(15);
    EXPECT_EQ(z()->zentabState, ZentabState::BeforeInsert);
    EXPECT_FALSE(z()->isInbelt);
    EXPECT_EQ(Created("Prefabs/Character/VantorK"), madeK);
    EXPECT_EQ(TriggerCount("BeltBody", "exit"), 0);
    EXPECT_EQ(device()->parent(), world.root());
    EXPECT_FALSE(z()->boxCollider2->enabled());
  }
}

// ---------------------------------------------------------------- the final attack

class FinalAttackTest : public ZentabHenshinTest {
 protected:
  // Completed and seated, the roll call over.
  void Ready(const DeviceOptions& o = {}) {
    // The hero press gets 10 s to complete, then the seat gets 9 s so that the logo roll call,
    // whose last trigger comes at 8.202 s, cannot mix with the attack. The records are cleared
    // last.
    Build(o);
    ShowAndEnter();
    PressAll();
    B("vantor")->Press();
    world.Step(10);
    z()->InBelt();
    world.Step(9);
    ASSERT_EQ(z()->zentabState, ZentabState::AfterHenshin);
    Forget();
  }
};

TEST_F(FinalAttackTest, ThreeRidersAreAnnouncedInTurnAndTakeThePlacesInOrder) {
  for (bool super : {false, true}) {
    SCOPED_TRACE(super ? "super" : "plain");
    world.Clear();
    Ready({.character = super ? "VantorVe" : "People"});
    // The press order, not the rider number, decides who speaks first and who gets which place.
    // Rider 1 is pressed before rider 0 to tell the two apart.
    for (int i : {1, 0, 6}) R(i)->Press();  // corvane, ambrel, torrak
    Forget();
    double t0 = world.time();
    B("F")->Press();
    EXPECT_EQ(z()->zentabState, ZentabState::Henshining);
    R(2)->Press();
    EXPECT_EQ(z()->readyList.size(), 3u) << "presses are ignored while it runs";
    std::string dir = super ? "Audio/Zentab/Super/" : "Audio/Zentab/Final/";
    double len = super ? 1.25 : 1.5;
    // Announcements begin at 1.5 s and follow each other without a gap. The closing is due at 1.5
    // + 3 * 1.5 = 6 s in the plain form and 1.5 + 3 * 1.25 = 5.25 s in the super form.
    EXPECT_NEAR(Until(t0, [&] { return SoundCount("Audio/Zentab/init") == 1; }), 1.5 + 3 * len, kFrame);
    EXPECT_EQ(SoundTimes("Audio/Zentab/orvekrider"), std::vector<double>{t0});
    std::vector<std::string> said = SoundsUnder(dir);
    EXPECT_EQ(said, (std::vector<std::string>{dir + "corvane", dir + "ambrel", dir + "torrak"}));
    EXPECT_NEAR(SoundTimes(dir + "ambrel")[0] - t0, 1.5 + len, kFrame);
    EXPECT_EQ(TriggerCount("Device/InitLight", "init"), 1);
    EXPECT_EQ(PlacedAt(0), "Corvane");
    // In the super form only ambrel of these three takes the Super template. Corvane and Torrak
    // keep their plain ones although Super templates exist for them.
    EXPECT_EQ(PlacedAt(1), super ? "AmbrelSuper" : "Ambrel");
    EXPECT_EQ(PlacedAt(2), "Torrak");
    EXPECT_EQ(PlacedAt(3), "");
    EXPECT_TRUE(z()->readyList.empty());
    for (int i : {1, 0, 6}) EXPECT_FALSE(R(i)->havePress);
    // The wall plays the chosen list with the reversed tail.
    world.Step(0.9);
    std::string tag = super ? "b" : "a";
    EXPECT_EQ(WallCard(5)->zheng, "Image/K/" + tag + "8Zheng");
    EXPECT_EQ(WallCard(8)->zheng, "Image/K/" + tag + "5Zheng");
    double closing = t0 + 1.5 + 3 * len;
    // Adding t0 turns the result into a world time, and subtracting closing leaves the 3.6 s from
    // the init sound to the end of the attack.
    EXPECT_NEAR(Until(t0, [&] { return z()->zentabState == ZentabState::AfterHenshin; }) + t0 - closing, 3.6, kFrame);
    EXPECT_NEAR(Until(t0, [&] { return AllRidersDark(); }) + t0 - closing, 4.3, 2 * kFrame);
  }
}

TEST_F(FinalAttackTest, OneRiderBlinksFiveTimesWithItsAnnouncementOrItsVideo) {
  struct Case {
    const char* rider;
    bool video;
    bool super;
    const char* said;  // announcement, "" for none
    // With an announcement this is the clip's length, 1.5 s for Final and 1.25 s for Super. With
    // no announcement it is 2.0 s, the length of orvekrider.
    double waited;     // seconds from the 1.5 s step to the closing
    bool init;
  };
  const std::vector<Case> cases = {
      {"sorin", false, false, "Audio/Zentab/Final/sorin", 1.5, true},
      {"sorin", true, false, "", 2.0, false},  // the video plays; the wait is the orvekrider sound's
      {"jastro", true, false, "", 2.0, true},
      {"ambrel", true, false, "Audio/Zentab/Final/ambrel", 1.5, true},
      {"jastro", true, true, "Audio/Zentab/Super/jastro", 1.25, true},
      {"ambrel", false, true, "Audio/Zentab/Super/ambrel", 1.25, true},
      {"pellix", false, true, "Audio/Zentab/Final/pellix", 1.5, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.rider) + (c.video ? " video" : "") + (c.super ? " super" : ""));
    world.Clear();
    Ready({.character = c.super ? "VantorVe" : "People", .video = c.video});
    B(c.rider)->Press();
    Forget();
    double t0 = world.time();
    B("F")->Press();
    world.Step(1.5 + kFrame);
    std::vector<std::string> said;
    for (auto& s : sounds)
      if (s.path.find("/Final/") != std::string::npos || s.path.find("/Super/") != std::string::npos)
        said.push_back(s.path);
    EXPECT_EQ(said, *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    // Blinking 0.1 s on, 0.1 s off: five times dark within the next second.
    int falls = 0;
    bool lit = true;
    // Sixty frames are one second, and a blink of 0.1 s on and 0.1 s off takes 0.2 s, which gives
    // five falls.
    for (int f = 0; f < 60; ++f) {
      world.Frame();
      float l = B(c.rider)->Level();
      // A fall counts only after the level has been above 0.9, so a fade that spends several
      // frames below 0.1 is counted once.
      if (lit && l < 0.1f) ++falls;
      if (l > 0.9f)
        lit = true;
      else if (l < 0.1f)
        lit = false;
    }
    EXPECT_EQ(falls, 5);
    // The closing is found by the InitLight trigger and not by the init sound, because sorin with
    // video closes without that sound. That row closes at 1.5 + 2.0 = 3.5 s.
    double closing = Until(t0, [&] { return TriggerCount("Device/InitLight", "init") == 1; });
    EXPECT_NEAR(closing, 1.5 + c.waited, kFrame);
    EXPECT_EQ(SoundCount("Audio/Zentab/init"), c.init ? 1 : 0);
    world.Step(0.9);
    // The wall shows that one rider on every card.
    std::string tag = c.super ? "b" : "a";
    for (int slot = 0; slot < 9; ++slot)
      EXPECT_EQ(WallCard(slot)->zheng, "Image/K/" + tag + std::to_string(Zentab::RiderIndex(c.rider)) + "Zheng");
  }
}

TEST_F(FinalAttackTest, TheHeroAloneSummonsNobodyAndShowsTheEmptyWall) {
  Ready();
  B("vantor")->Press();
  Forget();
  double t0 = world.time();
  B("F")->Press();
  // The hero's own clip lasts 1.0 s, so the closing comes 2.5 s after the press.
  EXPECT_NEAR(Until(t0, [&] { return SoundCount("Audio/Zentab/init") == 1; }), 1.5 + 1.0, kFrame);
  EXPECT_EQ(SoundsUnder("Audio/Zentab/Final/"), std::vector<std::string>{"Audio/Zentab/Final/vantor"});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PlacedAt(i), "");
  world.Step(0.9);
  // Entry 9, the one after the nine riders, is taken from list b even though the form is plain
  // here.
  for (int slot = 0; slot < 9; ++slot) EXPECT_EQ(WallCard(slot)->zheng, "Image/K/b9Zheng");
  EXPECT_FALSE(B("vantor")->havePress);
}

TEST_F(FinalAttackTest, MoreRidersThanPlacesOrPicturesAreSkippedWithAWarning) {
  Ready({.places = 2, .wallEntries = 5});
  for (int i : {2, 3, 8}) R(i)->Press();  // pellix, sorin, noctra
  B("F")->Press();
  // Three plain announcements close at 6 s and the attack ends 3.6 s later, so 10 s is just enough
  // for the AfterHenshin check.
  world.Step(10);
  EXPECT_EQ(PlacedAt(0), "Pellix");
  EXPECT_EQ(PlacedAt(1), "Sorin");
  EXPECT_TRUE(log.Contains("no place 2 for rider 'noctra'"));
  EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin);
  // A single rider beyond the picture lists.
  log.Clear();
  B("C")->Press();
  // Noctra is rider 8 while the lists end at entry 4. Being alone it finds place 0, so only the
  // missing picture stands out, and the attack still has to run to its end.
  R(8)->Press();
  B("F")->Press();
  world.Step(8);
  EXPECT_TRUE(log.Contains("no picture entry 8"));
  EXPECT_EQ(z()->zentabState, ZentabState::AfterHenshin);
}

TEST_F(FinalAttackTest, SuperCharSetsAllNineRidersInTheirPlaces) {
  Ready();
  z()->SuperChar();
  // This seating order is neither the kRiders order nor that of the super roll call. The places
  // are read straight after the call, with no frame in between.
  const std::vector<std::string> at = {"Wrenna", "Sorin",  "Ulvane", "Pellix", "Corvane",
                                       "Torrak", "Noctra", "Ambrel", "Jastro"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PlacedAt(i), at[i]) << i;
}

}  // namespace
}  // namespace vantor
