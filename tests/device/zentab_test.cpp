// The device controller and its buttons: showing, the press rules by state and
// button kind, the count of nine riders, the super form, cancel, docking, the
// character swaps, and presses in any order.
#include "device/zentab.h"

#include <random>

#include "platform/input/pointer_input.h"

#include "device/zentab_fixture.h"

namespace vantor {

using namespace vt;
namespace {

using testing::DeviceOptions;
using testing::kFrame;
using testing::kRiders;

// Each test calls Build before it touches the device. Loops that need a fresh device for a case
// call world.Clear and then Build again, and Forget drops the sounds and triggers recorded so far,
// so that later counts cover only the action under test.
class ZentabTest : public testing::ZentabFixture {};

// ---------------------------------------------------------------- showing

TEST_F(ZentabTest, ShowingStartsOverUndockedWithAFreshCardAndDarkLights) {
  Build();
  // Leave traces of an earlier showing: docked, lit, chosen, a card.
  device()->SetActive(true);
  world.Frame();
  // Kept as a Ref because the test later reads it as false once the first card has been destroyed.
  // A raw pointer could not tell that.
  Ref<GameObject> firstCard = z()->zentabCard;
  ASSERT_TRUE(firstCard);
  EXPECT_EQ(firstCard->parent(), world.Find("Device/CardPos"));
  z()->ChangeSize();
  world.Step(0.5);
  ASSERT_EQ(device()->transform().parent(), &world.Find("Belt/ZentabPos")->transform());
  ASSERT_NE(R(3), nullptr);
  ASSERT_NE(B("vantor"), nullptr);
  ASSERT_NE(z()->zentab0.get(), nullptr);
  R(3)->havePress = true;
  R(3)->ButtonAnimate(0.1f);
  B("vantor")->ButtonAnimate(0.1f);
  B("vantor")->havePress = true;
  z()->readyList.push_back(Ref<ZentabButton>(R(3)));
  z()->zentab0->SetAlpha(1);
  // A scale other than 1 makes the later check for scale 1 prove a reset instead of an untouched
  // default.
  device()->transform().SetLocalScale({0.4f, 0.4f, 1});
  world.Step(0.3);
  // Proves the light was really on before hiding; without this, the zero level expected after the
  // second showing could pass for a button that never lit.
  ASSERT_GT(R(3)->Level(), 0.9f);
  device()->SetActive(false);
  world.Frame();
  device()->SetActive(true);
  world.Frame();

  EXPECT_EQ(z()->zentabState, ZentabState::BeforeInsert);
  EXPECT_TRUE(belt()->isShowingZentab);
  EXPECT_FALSE(z()->isInbelt);
  EXPECT_FALSE(firstCard) << "the earlier card is gone";
  ASSERT_NE(z()->zentabCard.get(), nullptr);
  EXPECT_NE(z()->zentabCard.get(), firstCard.get());
  EXPECT_EQ(z()->card.get(), z()->zentabCard->GetComponent<AxisConstrainedDragger>());
  EXPECT_EQ(device()->transform().parent(), nullptr);
  EXPECT_NEAR(device()->transform().localPosition().x, 0, 1e-5);
  EXPECT_NEAR(device()->transform().localScale().x, 1, 1e-5);
  // Rider and hero buttons are reset differently: both lights go to zero, but only the rider loses
  // havePress. A flagged hero button with a dark light is therefore a normal state after a
  // showing.
  EXPECT_FALSE(R(3)->havePress);
  EXPECT_FLOAT_EQ(R(3)->Level(), 0);
  EXPECT_FLOAT_EQ(B("vantor")->Level(), 0);
  EXPECT_TRUE(B("vantor")->havePress) << "the hero button keeps its flag";
  EXPECT_TRUE(z()->readyList.empty());
  EXPECT_FLOAT_EQ(z()->zentab0->alpha(), 0);
}

// Showing must survive a card template that cannot be instantiated: both card references stay
// empty, nothing is left under CardPos, and exactly one error is logged.
TEST_F(ZentabTest, ASceneNamedAsTheCardTemplateLeavesTheDeviceWithoutACard) {
  Build();
  AddText("Scenes/Level", R"({"objects": [{"name": "Floor"}]})");
  // Set before the device becomes active, since showing is what creates the card. The log capture
  // below has to be in place by then too.
  z()->zentabCardPre = "Scenes/Level";
  vt::LogCapture log;
  device()->SetActive(true);
  world.Frame();
  EXPECT_FALSE(z()->zentabCard);
  EXPECT_FALSE(z()->card);
  EXPECT_EQ(world.Find("Device/CardPos")->children().size(), 0u) << "no empty object in the card's place";
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("refused template: Scenes/Level (Scenes/Level.json is a scene, not an object template)"));
}

TEST_F(ZentabTest, ShowingMakesTheBeltCardFlyOut) {
  Build();
  AddText("Prefabs/Card/Vantor",
          json({{"name", "Vantor"}, {"components", json::array({Comp("SpriteRenderer"), Comp("VantorCard")})}}).dump());
  Ref<GameObject> c(vt::Instantiate("Prefabs/Card/Vantor", &world.Find("Belt/CardPos")->transform()));
  ASSERT_TRUE(c);
  // One frame lets the new card register itself as the belt's curCard, which the next check
  // requires.
  world.Frame();
  ASSERT_TRUE(belt()->curCard);
  // Clears earlier recordings so the single fly sound counted below comes from showing the device.
  Forget();
  device()->SetActive(true);
  world.Step(1);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 1);
  EXPECT_FALSE(c) << "the card flew out and is gone";
}

// Checks entry in two phases: the effects that are there at once, and the 1.1 s during which the
// state is still BeforeInsert and presses are refused. The false argument leaves the test at the
// start of that period, whereas the default call ends with presses open.
TEST_F(ZentabTest, EnteringTheCardLightsTheDeviceAndOpensThePressesAfterTheShow) {
  Build();
  ShowAndEnter(false);
  double t0 = world.time();
  EXPECT_EQ(SoundCount("Audio/Zentab/enter"), 1);
  EXPECT_EQ(SoundCount("Audio/Zentab/insertcard"), 1);
  EXPECT_EQ(TriggerCount("Device/EnterLight", "enter"), 1);
  EXPECT_EQ(TriggerCount("Device/Sss", "sss"), 1);
  EXPECT_TRUE(z()->card->haveDrag);
  EXPECT_FALSE(z()->zentabCard->GetComponent<BoxCollider2D>()->enabled());
  EXPECT_FALSE(z()->boxCollider2->enabled()) << "undocked: not grabbable";
  // The entry show flashes riders, F and C, never the hero button.
  world.Step(0.1 + kFrame);
  // Read one frame after the 0.1 s rise, when the flash is near full. The threshold of 0.9 leaves
  // room for frame rounding.
  for (int i = 0; i < 9; ++i) EXPECT_GT(R(i)->Level(), 0.9f) << kRiders[i];
  EXPECT_GT(B("F")->Level(), 0.9f);
  EXPECT_GT(B("C")->Level(), 0.9f);
  EXPECT_FLOAT_EQ(B("vantor")->Level(), 0);
  // Presses within the 1.1 s are ignored, not even animated.
  R(0)->Press();
  EXPECT_EQ(TriggerCount("Device/Buttons/ambrel", "press"), 0);
  // An ignored press must not set the flag either, or this rider would already count towards the
  // nine when presses open.
  EXPECT_FALSE(R(0)->havePress);
  while (z()->zentabState == ZentabState::BeforeInsert && world.time() < t0 + 3) world.Frame();
  // The loop above gives up 3 s after entry, so a device that never opens fails here instead of
  // hanging the test. One frame of tolerance covers the stepping.
  EXPECT_NEAR(world.time() - t0, 1.1, kFrame);
  EXPECT_EQ(z()->zentabState, ZentabState::BeforeHenshin);
  EXPECT_GT(z()->zentab0->alpha(), 0.99f);
}

TEST_F(ZentabTest, EnteringWhileDockedMakesTheDeviceGrabbable) {
  Build();
  device()->SetActive(true);
  world.Frame();
  z()->ChangeSize();
  EXPECT_FALSE(z()->boxCollider2->enabled()) << "BeforeInsert without the card pressed: not grabbable";
  z()->Enter();
  // Checked with no time step after Enter, while the state is still BeforeInsert. It is the
  // entered card, not a state change, that makes the docked device grabbable.
  EXPECT_TRUE(z()->boxCollider2->enabled());
}

// Goes through the card's own OnEnters instead of calling Enter on the device, which covers the
// link between the two. After 1.1 s and a frame the state has moved on just as with a direct
// Enter.
TEST_F(ZentabTest, TheCardPushedInEntersTheDevice) {
  Build();
  device()->SetActive(true);
  world.Frame();
  ZentabCard* card = z()->zentabCard->GetComponent<ZentabCard>();
  ASSERT_NE(card, nullptr);
  card->OnEnters();
  EXPECT_EQ(SoundCount("Audio/Zentab/insertcard"), 1);
  world.Step(1.1 + kFrame);
  EXPECT_EQ(z()->zentabState, ZentabState::BeforeHenshin);
}

// ---------------------------------------------------------------- the press rules

TEST_F(ZentabTest, AHeldPointerSlidingOntoButtonsPressesEachOne) {
  Build();
  ShowAndEnter();
  vt::PointerEventData e;
  R(0)->OnPointerEnter(e);
  EXPECT_FALSE(R(0)->havePress) << "hovering without a press does nothing";
  vt::PointerInput::Get().PointerDown({5, 5});
  // The pointer change takes effect when a frame runs, so each PointerDown or PointerUp here is
  // followed by one before the buttons are asked.
  world.Frame();
  ASSERT_TRUE(R(0)->isPressing());
  for (int i : {0, 1, 2}) R(i)->OnPointerEnter(e);
  for (int i : {0, 1, 2}) EXPECT_TRUE(R(i)->havePress) << kRiders[i];
  vt::PointerInput::Get().PointerUp({5, 5});
  world.Frame();
  R(3)->OnPointerEnter(e);
  EXPECT_FALSE(R(3)->havePress) << "released: sliding presses nothing";
}

// One row of the press table. The state and inBelt values are forced onto a freshly shown device,
// one button is pressed once, and the remaining fields are what that press must leave behind.
struct PressCase {
  const char* what;
  ZentabState state;
  // Decides the outcome after the transformation: in AfterHenshin, "sorin" outside the belt does
  // nothing, while the same press inside it animates, speaks and joins readyList.
  bool inBelt;
  const char* button;
  bool animates;                    // "press" on the button's animator
  std::vector<std::string> sounds;  // in order
  ZentabState after;
  bool chosen;   // appended to readyList
  bool flagged;  // havePress afterwards
};

TEST_F(ZentabTest, PressesActByStateAndButtonKind) {
  using S = ZentabState;
  // Animation and effect are separate: a rider pressed in Wait animates but makes no sound and
  // changes nothing, while in BeforeInsert it does not even animate. The hero button in Wait is
  // the row that moves the state on to Henshining.
  const std::vector<PressCase> cases = {
      {"rider before the card", S::BeforeInsert, false, "sorin", false, {}, S::BeforeInsert, false, false},
      {"rider while transforming", S::Henshining, true, "sorin", false, {}, S::Henshining, false, false},
      {"rider after, outside the belt", S::AfterHenshin, false, "sorin", false, {}, S::AfterHenshin, false, false},
      {"hero after, outside the belt", S::AfterHenshin, false, "vantor", false, {}, S::AfterHenshin, false, false},
      {"F after, outside the belt", S::AfterHenshin, false, "F", false, {}, S::AfterHenshin, false, false},
      {"rider counting",
       S::BeforeHenshin,
       false,
       "sorin",
       true,
       {"Audio/Zentab/c", "Audio/Zentab/sorin"},
       S::BeforeHenshin,
       false,
       true},
      {"rider while waiting", S::Wait, false, "sorin", true, {}, S::Wait, false, false},
      {"rider choosing", S::AfterHenshin, true, "sorin", true, {"Audio/Zentab/sorin"}, S::AfterHenshin, true, true},
      {"hero before the nine", S::BeforeHenshin, false, "vantor", true, {}, S::BeforeHenshin, false, false},
      {"hero choosing", S::AfterHenshin, true, "vantor", true, {"Audio/Zentab/vantor"}, S::AfterHenshin, true, true},
      {"hero while waiting", S::Wait, false, "vantor", true, {"Audio/Zentab/start"}, S::Henshining, false, false},
      {"F with nothing chosen", S::AfterHenshin, true, "F", true, {}, S::AfterHenshin, false, false},
      {"C before the nine", S::BeforeHenshin, false, "C", true, {"Audio/Zentab/c"}, S::BeforeHenshin, false, false},
      {"C while waiting", S::Wait, false, "C", true, {"Audio/Zentab/c"}, S::BeforeHenshin, false, false},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    Build();
    device()->SetActive(true);
    world.Frame();
    // Forced only after the showing frame, because showing sets BeforeInsert and clears isInbelt.
    z()->zentabState = c.state;
    z()->isInbelt = c.inBelt;
    Forget();
    ZentabButton* b = B(c.button);
    b->Press();
    EXPECT_EQ(TriggerCount("Device/Buttons/" + std::string(c.button), "press"), c.animates ? 1 : 0);
    std::vector<std::string> heard;
    for (auto& s : sounds) heard.push_back(s.path);
    // The whole list is compared, so an extra sound or a swapped order fails as well as a missing
    // one. A counted rider, for example, must play "c" before its own name.
    EXPECT_EQ(heard, c.sounds);
    EXPECT_EQ(z()->zentabState, c.after);
    // The list is empty on a fresh device, so a button that was chosen by this single press has to
    // be its last entry.
    bool inList = !z()->readyList.empty() && z()->readyList.back().get() == b;
    EXPECT_EQ(inList, c.chosen);
    EXPECT_EQ(b->havePress, c.flagged);
  }
}

TEST_F(ZentabTest, HeroPressInWaitAlsoFiresItsSecondAnimator) {
  Build();
  ShowAndEnter();
  // Pressing all nine riders is what brings the device to Wait, the one state in which the hero
  // press starts the transformation.
  PressAll();
  ASSERT_EQ(z()->zentabState, ZentabState::Wait);
  EXPECT_EQ(TriggerCount("Device/HeroLight", "press"), 0);
  B("vantor")->Press();
  EXPECT_EQ(TriggerCount("Device/HeroLight", "press"), 1);
}

// Samples the light along its course: full at 0.5 s, still full at 0.9 s, and dark about 1.5 s
// after the press, with two frames of tolerance.
TEST_F(ZentabTest, ARiderPressFlashesOnHoldsAndFadesWithTheDefaults) {
  Build();
  ShowAndEnter();
  double t0 = world.time();
  R(2)->Press();
  world.Step(0.5);
  EXPECT_GT(R(2)->Level(), 0.99f);
  world.Step(0.4);
  EXPECT_GT(R(2)->Level(), 0.99f) << "held 0.5 s";
  while (R(2)->Level() > 0 && world.time() < t0 + 3) world.Frame();
  EXPECT_NEAR(world.time() - t0, 1.5, 2 * kFrame);
}

// Presses 1, 4, 1, hero, hero must leave the list as 1, 4, hero. Entries keep the order of their
// first choice, and a repeated press only speaks again.
TEST_F(ZentabTest, ChoosingARiderTwiceSpeaksTwiceButListsItOnce) {
  Build();
  device()->SetActive(true);
  world.Frame();
  z()->zentabState = ZentabState::AfterHenshin;
  z()->isInbelt = true;
  R(1)->Press();
  R(4)->Press();
  R(1)->Press();
  B("vantor")->Press();
  B("vantor")->Press();
  EXPECT_EQ(SoundCount("Audio/Zentab/corvane"), 2);
  EXPECT_EQ(SoundCount("Audio/Zentab/vantor"), 2);
  ASSERT_EQ(z()->readyList.size(), 3u);
  EXPECT_EQ(z()->readyList[0].get(), R(1));
  EXPECT_EQ(z()->readyList[1].get(), R(4));
  EXPECT_EQ(z()->readyList[2].get(), B("vantor"));
}

// ---------------------------------------------------------------- nine riders

TEST_F(ZentabTest, NineDistinctRidersInAnyOrderStartTheWait) {
  // Orders with repeats: the state turns to Wait exactly at the ninth distinct rider.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8},
      {8, 7, 6, 5, 4, 3, 2, 1, 0},
      {4, 4, 4, 0, 1, 0, 2, 3, 5, 6, 7, 2, 8},
      {3, 1, 4, 1, 5, 0, 2, 6, 5, 3, 5, 8, 7},
  };
  // In the third order the eleventh press brings the eighth distinct rider, the repeated 2 changes
  // nothing, and the closing 8 starts the wait.
  for (auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    world.Clear();
    Build();
    ShowAndEnter();
    std::set<int> seen;
    for (int i : order) {
      // Runs before each press, so an order must end with its ninth distinct rider. Any entry
      // after that would meet Wait here and stop the test.
      ASSERT_EQ(z()->zentabState, ZentabState::BeforeHenshin) << "early wait after " << seen.size();
      R(i)->Press();
      seen.insert(i);
      // Compares both ways: Wait must not come with eight or fewer distinct riders and must be
      // there right after the ninth press.
      EXPECT_EQ(z()->zentabState == ZentabState::Wait, seen.size() == 9);
    }
  }
}

TEST_F(ZentabTest, EightRidersCheckDoesNothing) {
  Build();
  ShowAndEnter();
  for (int i = 0; i < 8; ++i) R(i)->Press();
  // Called directly to show that the count is tested inside Check itself. The 2 s that follow are
  // well past the 0.5 s at which a started wait loop would first sound.
  z()->Check();
  world.Step(2);
  EXPECT_EQ(z()->zentabState, ZentabState::BeforeHenshin);
  EXPECT_EQ(SoundCount("Audio/Zentab/wait"), 0);
}

TEST_F(ZentabTest, TheWaitLoopSoundsEveryCycleUntilCancelled) {
  Build();
  ShowAndEnter();
  PressAll();
  double t0 = world.time();
  world.Step(4);
  std::vector<double> w = SoundTimes("Audio/Zentab/wait");
  // The first sound comes 0.5 s after the ninth rider and the next ones 1.216 s apart. A fourth
  // would be due at 4.148 s, just outside the 4 s stepped.
  ASSERT_EQ(w.size(), 3u);  // 0.5, 1.716, 2.932
  for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i] - t0, 0.5 + 1.216 * i, kFrame) << i;
  // C in Wait: the loop stops at once, every rider goes dark over 0.1 s, readyList untouched.
  z()->readyList.push_back(Ref<ZentabButton>(B("vantor")));
  // The hero entry was put in the list by hand so that a cancel which cleared readyList would
  // show. Cancelling in Wait only takes back the riders, unlike cancelling in AfterHenshin, which
  // empties the list.
  B("C")->Press();
  EXPECT_EQ(z()->zentabState, ZentabState::BeforeHenshin);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(R(i)->havePress);
  EXPECT_EQ(z()->readyList.size(), 1u);
  world.Step(0.1 + kFrame);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(R(i)->Level(), 0) << kRiders[i];
  // Taken after the cancel and compared 3 s later, more than two cycles, so a loop that was still
  // running would be heard.
  int before = SoundCount("Audio/Zentab/wait");
  world.Step(3);
  EXPECT_EQ(SoundCount("Audio/Zentab/wait"), before);
}

// ---------------------------------------------------------------- the super form

TEST_F(ZentabTest, TheCardEnteringOnTheSecondFormChoosesTheSuperForm) {
  struct Case {
    const char* hero;
    bool super;
    std::vector<std::string> pressSounds;
  };
  const std::vector<Case> cases = {
      {"VantorVe", true, {"Audio/Zentab/Super/pellix", "Audio/Zentab/superpress"}},
      {"Vantor", false, {"Audio/Zentab/c", "Audio/Zentab/pellix"}},
      {"People", false, {"Audio/Zentab/c", "Audio/Zentab/pellix"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.hero);
    world.Clear();
    Build({.character = c.hero});
    ShowAndEnter();
    EXPECT_EQ(z()->isSuper, c.super);
    // Removes the entry sounds, because the complete list of sounds is compared below.
    Forget();
    R(2)->Press();
    std::vector<std::string> heard;
    for (auto& s : sounds) heard.push_back(s.path);
    EXPECT_EQ(heard, c.pressSounds);
  }
}

// ---------------------------------------------------------------- cancel after the transformation

TEST_F(ZentabTest, CancelAfterTheTransformation) {
  struct Case {
    const char* what;
    std::vector<int> riders;  // chosen riders
    bool hero;                // hero chosen
    bool summoned;            // riders on screen
    // True only in the rows with no rider chosen and none summoned. It stands for the jiechu sound
    // playing once.
    bool backToVantor;
    ZentabState after;
  };
  const std::vector<Case> cases = {
      {"riders lit", {1, 5}, false, false, false, ZentabState::AfterHenshin},
      {"riders lit and on screen", {2}, false, true, false, ZentabState::AfterHenshin},
      {"nothing lit, riders on screen", {}, false, true, false, ZentabState::AfterHenshin},
      {"only the hero chosen", {}, true, false, true, ZentabState::BeforeHenshin},
      {"nothing at all", {}, false, false, true, ZentabState::BeforeHenshin},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    Build();
    ToCompleted();
    z()->InBelt();
    // Gives the transformation time to finish; the two checks below confirm the state and the
    // character before the case goes on.
    world.Step(12);
    ASSERT_EQ(z()->zentabState, ZentabState::AfterHenshin);
    ASSERT_EQ(curChar()->name(), "VantorK");
    // Puts a rider on screen the way a user would: choose one, press F, wait until it stands at
    // P0. The riders of the case are chosen only afterwards, so they are lit but not summoned.
    if (c.summoned) {
      R(6)->Press();
      B("F")->Press();
      world.Step(8);
      ASSERT_EQ(world.Find("Places/P0")->children().size(), 1u);
    }
    for (int i : c.riders) R(i)->Press();
    if (c.hero) B("vantor")->Press();
    world.Step(1);
    Forget();
    B("C")->Press();
    EXPECT_EQ(SoundCount("Audio/Zentab/c"), 1);
    EXPECT_TRUE(z()->readyList.empty());
    // The removed rider is looked for after one more frame, not straight after the press.
    world.Frame();
    EXPECT_TRUE(world.Find("Places/P0")->children().empty());
    EXPECT_EQ(SoundCount("Audio/VantorDriver/jiechu"), c.backToVantor ? 1 : 0);
    EXPECT_EQ(z()->zentabState, c.after);
    for (int i : c.riders) EXPECT_FALSE(R(i)->havePress);
    world.Step(0.6);
    for (int i : c.riders) EXPECT_FLOAT_EQ(R(i)->Level(), 0) << kRiders[i];
    // Cancel takes the hero button out of readyList but leaves its flag and light on, unlike the
    // riders, which lose both.
    if (c.hero) {
      EXPECT_TRUE(B("vantor")->havePress);
      EXPECT_GT(B("vantor")->Level(), 0.99f) << "the hero button keeps its light";
    }
    if (c.summoned) {
      // Clearing the riders plays the wall's flip.
      EXPECT_GE(TriggerCount("Belt/CharPos/VantorK/Card0", "fan2"), 1);
    }
  }
}

// ---------------------------------------------------------------- docking and closing

TEST_F(ZentabTest, ChangeSizeDocksAndUndocks) {
  Build();
  ShowAndEnter();
  z()->ChangeSize();
  world.Step(0.3);
  EXPECT_EQ(device()->transform().parent(), &world.Find("Belt/ZentabPos")->transform());
  EXPECT_NEAR(device()->transform().localPosition().x, 0, 1e-4);
  EXPECT_TRUE(z()->boxCollider2->enabled()) << "grabbable in BeforeHenshin";
  z()->ChangeSize();
  world.Step(0.3);
  EXPECT_EQ(device()->transform().parent(), nullptr);
  EXPECT_NEAR(device()->transform().localPosition().x, 0, 1e-4);
  EXPECT_FALSE(z()->boxCollider2->enabled());
  // Seated in the belt, docking again goes to the belt seat.
  z()->ChangeSize();
  world.Step(0.3);
  // Set while docked. The next call undocks and the one after docks again, and the device must
  // land at x = -12.72 instead of 0 with isInbelt still true, so undocking does not give up the
  // seat.
  z()->isInbelt = true;
  z()->ChangeSize();
  world.Step(0.3);
  z()->ChangeSize();
  world.Step(0.3);
  EXPECT_EQ(device()->transform().parent(), &world.Find("Belt/ZentabPos")->transform());
  EXPECT_NEAR(device()->transform().localPosition().x, -12.72f, 1e-4);
  EXPECT_TRUE(z()->isInbelt);
}

// Closing resets belt and device in each state, but turns the hero back only from Wait onwards.
// Wait already counts as begun, although the hero button has not been pressed yet.
TEST_F(ZentabTest, ClosingTurnsTheHeroBackOnlyOnceTransformationBegan) {
  struct Case {
    ZentabState state;
    bool back;
  };
  const std::vector<Case> cases = {{ZentabState::BeforeInsert, false},
                                   {ZentabState::BeforeHenshin, false},
                                   {ZentabState::Wait, true},
                                   {ZentabState::Henshining, true},
                                   {ZentabState::AfterHenshin, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(EnumName(c.state));
    world.Clear();
    // Starting from VantorVe means that a Vantor object found under CharPos afterwards was made by
    // closing and was not there from the start.
    Build({.character = "VantorVe"});
    device()->SetActive(true);
    world.Frame();
    z()->zentabState = c.state;
    z()->isInbelt = true;
    // Moves the belt away, marks the drag as done and hides the small belt, so that each reset
    // checked below has something to undo.
    world.Find("Belt/Main")->transform().SetLocalPosition({-13.37f, 3.91f, 0});
    z()->zentabDrag->haveDrag = true;
    world.Find("SmallBelt")->SetActive(false);
    Forget();
    z()->CloseZentab();
    world.Frame();
    EXPECT_FALSE(belt()->isShowingZentab);
    EXPECT_FALSE(z()->isInbelt);
    EXPECT_NEAR(world.Find("Belt/Main")->transform().localPosition().x, 0, 1e-5);
    EXPECT_FALSE(z()->zentabDrag->haveDrag);
    EXPECT_TRUE(world.Find("SmallBelt")->activeSelf());
    EXPECT_EQ(z()->zentabState, c.state) << "closing keeps the state";
    EXPECT_EQ(SoundCount("Audio/VantorDriver/jiechu"), c.back ? 1 : 0);
    bool madeVantor = world.Find("Belt/CharPos/Vantor") != nullptr;
    EXPECT_EQ(madeVantor, c.back);
  }
}

// ---------------------------------------------------------------- what the belt sees of the device

// The belt reaches the device only through the seat's header: its reference
// reads and writes as any component reference does, and its two questions
// follow the device's showing, state and seat.
TEST_F(ZentabTest, TheBeltSeesTheDeviceThroughItsSeat) {
  Build();
  // An empty reference must answer false to both questions, so the belt can ask without first
  // checking that it has a device.
  EXPECT_FALSE(IsInBelt(Ref<Zentab>()));
  EXPECT_FALSE(OwnsBelt(Ref<Zentab>()));
  json saved = vt::SceneIO::Save(belt()->gameObject(), world.root());
  bool found = false;
  for (const json& c : saved["components"])
    if (c["type"] == "VantorDriver") {
      // The reference is saved as the name of the object holding the component, not as the
      // device's own data.
      EXPECT_EQ(c["zentab"], json({{"object", "Device"}}));
      found = true;
    }
  // Guards the loop above: had no VantorDriver component been saved, its check would never have
  // run and the test would pass unnoticed.
  EXPECT_TRUE(found);

  // In these rows owns is true while the device is shown and has not reached AfterHenshin. Being
  // in the belt is answered apart from that, so the hidden device in the second row still reports
  // its seat.
  struct Case {
    bool shown;
    ZentabState state;
    bool inBelt;
    bool owns;
  };
  const Case cases[] = {
      {false, ZentabState::BeforeInsert, false, false}, {false, ZentabState::AfterHenshin, true, false},
      {true, ZentabState::BeforeInsert, false, true},   {true, ZentabState::BeforeHenshin, true, true},
      {true, ZentabState::Wait, false, true},           {true, ZentabState::Henshining, false, true},
      {true, ZentabState::AfterHenshin, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EnumName(c.state)) + (c.shown ? " shown" : " hidden") + (c.inBelt ? " in belt" : ""));
    // Comes first because becoming active resets the state and the seat; the two assignments below
    // would be lost if made earlier.
    device()->SetActive(c.shown);
    z()->zentabState = c.state;
    z()->isInbelt = c.inBelt;
    EXPECT_EQ(IsInBelt(belt()->zentab), c.inBelt);
    EXPECT_EQ(belt()->DeviceInBelt(), c.inBelt);
    EXPECT_EQ(OwnsBelt(belt()->zentab), c.owns);
  }
}

// ---------------------------------------------------------------- character swaps

TEST_F(ZentabTest, InitCharDissolvesIntoTheCompletedFormAndNamesTheSuperOne) {
  for (bool super : {false, true}) {
    SCOPED_TRACE(super ? "super" : "plain");
    world.Clear();
    Build();
    device()->SetActive(true);
    world.Frame();
    z()->isSuper = super;
    Ref<GameObject> old(curChar());
    Forget();
    z()->InitChar("VantorK");
    EXPECT_EQ(TriggerCount("Vkbg", "open"), 1);
    EXPECT_TRUE(z()->vkbgOpen());
    ASSERT_TRUE(z()->vantorK);
    GameObject* made = z()->vantorK->gameObject();
    // The super form differs by object name only; the next line shows that both are made from the
    // same template.
    EXPECT_EQ(made->name(), super ? "VantorKSuper" : "VantorK");
    EXPECT_EQ(made->templatePath(), "Prefabs/Character/VantorK");
    EXPECT_FALSE(made->GetComponent<SpriteRenderer>()->enabled());
    EXPECT_EQ(old->GetComponent<SpriteRenderer>()->sortingOrder, -1);
    EXPECT_EQ(curChar(), old.get());
    // Two frames on top of the 0.1 s leave room for the handover and for the old object's removal.
    world.Step(0.1 + 2 * kFrame);
    EXPECT_EQ(curChar(), made);
    EXPECT_FALSE(old);
    EXPECT_TRUE(made->GetComponent<SpriteRenderer>()->enabled());
    world.Step(0.2);
    EXPECT_NEAR(made->GetComponent<SpriteRenderer>()->GetFloat("_PixelateFade"), 0, 1e-4);
    // The background closes by itself 10 s after opening.
    world.Step(9.5);
    // About 9.8 s have passed since opening: 0.1, 0.2 and 9.5 s plus two frames. The next 0.2 s
    // cross the 10 s mark.
    EXPECT_EQ(TriggerCount("Vkbg", "close"), 0) << "not before 10 s";
    world.Step(0.2);
    EXPECT_EQ(TriggerCount("Vkbg", "close"), 1);
    EXPECT_FALSE(z()->vkbgOpen());
  }
}

// Unlike VantorK, a new Vantor is visible and gets the "henshin" trigger, but InitChar does not
// make it current. A full second later curChar is still the old character.
TEST_F(ZentabTest, InitCharVantorHandsOverToItsOwnAnimation) {
  Build({.character = "VantorVe"});
  GameObject* old = curChar();
  z()->InitChar("Vantor");
  world.Step(1);
  GameObject* made = world.Find("Belt/CharPos/Vantor");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TriggerCount("Belt/CharPos/Vantor", "henshin"), 1);
  EXPECT_EQ(curChar(), old) << "the new character's own animation replaces the old one";
  EXPECT_TRUE(made->GetComponent<SpriteRenderer>()->enabled());
}

// ---------------------------------------------------------------- any press, any time

// Random presses, card entries, pushes into the belt and closings over random
// waits: nothing crashes, the device never stays stuck transforming, and once
// things settle a light that is on belongs to a chosen button (or the wait loop).
TEST_F(ZentabTest, PressesInAnyOrderNeverStrandTheDevice) {
  // A fixed seed gives the same presses and waits on each execution, so a failing run can be
  // repeated by its number. Adding or removing a draw changes everything that follows it.
  std::mt19937 rng(20261223);
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    world.Clear();
    // Runs 0, 3, 6 and 9 start as VantorVe, which leads to the super form; odd runs have the video
    // on, and of those 1, 5 and 9 have it playing.
    Build({.character = run % 3 == 0 ? "VantorVe" : "People", .video = run % 2 == 1});
    // With the video on, the clip is playing in every other run when the seat is asked for.
    if (run % 4 == 1) SetVideoPlaying(true);
    device()->SetActive(true);
    world.Frame();
    std::vector<std::string> names = kRiders;
    for (const char* n : {"vantor", "F", "C"}) names.push_back(n);
    for (int step = 0; step < 80; ++step) {
      // Splits 100 values into 70 for a single press, 5 for entering, 5 for the belt, 3 for
      // docking, 2 for closing and reopening and 5 for all nine riders. The last 10 only let time
      // pass.
      int r = static_cast<int>(rng() % 100);
      if (r < 70) {
        B(names[rng() % names.size()])->Press();
      } else if (r < 75) {
        // Enter is offered only before the card is in, and InBelt below only while the device is
        // not seated, so the random steps keep to those preconditions.
        if (z()->zentabState == ZentabState::BeforeInsert) z()->Enter();
      } else if (r < 80) {
        if (!z()->isInbelt) z()->InBelt();
      } else if (r < 83) {
        z()->ChangeSize();
      } else if (r < 85) {
        z()->CloseZentab();
        device()->SetActive(false);
        world.Frame();
        device()->SetActive(true);
      } else if (r < 90) {
        for (int i = 0; i < 9; ++i) R(i)->Press();
      }
      // Waits from 0 to 119/60 s, just under 2 s, so the next action can fall in the middle of a
      // flash, a move or a transformation.
      world.Step((rng() % 120) / 60.0);
    }
    // Long enough for a transformation begun in the last step to end, so Henshining after this
    // means the device is stuck.
    world.Step(20);
    EXPECT_NE(z()->zentabState, ZentabState::Henshining);
    // Wait is left out because its loop drives the riders' lights itself.
    if (z()->zentabState != ZentabState::Wait) {
      for (auto& n : names) {
        ZentabButton* b = B(n);
        if (b->Level() > 0.01f) {
          // Checked one way only: a lit button must be flagged, but a flagged button may be dark,
          // as the hero button is after the device is shown again.
          EXPECT_TRUE(b->havePress) << n << " lit for good";
        }
      }
    }
    // The user can always close and hide the device.
    z()->CloseZentab();
    device()->SetActive(false);
    world.Step(1);
    EXPECT_FALSE(belt()->isShowingZentab);
  }
}

}  // namespace
}  // namespace vantor
