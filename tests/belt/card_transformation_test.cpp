// The card's transformation: voice and video timing against the swap, the
// three swap styles, the rider-8 rule, and the small template operations.
// threaded suite: CardTransformationTest
#include "belt/vantor_card.h"

#include <functional>

#include "belt/card_fixture.h"
#include "services/video_manager.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;
using testing::kFrame;

// Records what the cards ask of the video service.
class RecordingVideo : public VideoManager {
 public:
  // One request to the service, stamped with world time so that a test can compare it with the
  // time the belt closed. A "play" entry carries an empty name and false for canPlay, so those two
  // fields mean something for "preload" entries alone.
  struct Call {
    double t;
    std::string what;
    std::string name;
    bool canPlay;
  };
  std::vector<Call> calls;
  // Publishes the recorder as the service's instance when the component wakes, so a test has to
  // add it to the world before it closes the belt on a card.
  void Awake() override { instance = Ref<VideoManager>(this); }
  // Loads nothing. The request is noted, and whether a clip was found is answered separately by
  // HasPreloadedClip from hasClip, which the test sets by hand.
  void PreloadVideo(const std::string& name, bool canPlay) override {
    calls.push_back({Time::time(), "preload", name, canPlay});
  }
  void PlayPreloadedVideo() override { calls.push_back({Time::time(), "play", "", false}); }
  bool HasPreloadedClip() const override { return hasClip; }
  bool hasClip = true;  // what the preload found
};

// Adds to the card fixture the voice lines, characters and card that these tests share, and a
// record of when the swap step ran. Each test builds its own belt, because the options differ from
// case to case, and a test that loops over cases while watching the swap has to clear initAt
// between them.
class CardTransformationTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    // The length of the name enters the expected times below. A name of 1.0 s that starts at 0.6 s
    // ends at 1.6 s, so a line due 0.2 s before its end starts at 1.4 s. A change here moves those
    // numbers in the case tables.
    AddSound("Audio/Card/Vantor/name", 1.0);
    AddSound("Audio/Card/Vantor/type1", 1.5);
    AddSound("Audio/Card/Vantor/type2", 1.5);
    AddSound("Audio/Card/Vantor/type3", 1.5);
    AddChar("Vantor");
    AddChar("VantorVe");
    AddCard("Vantor");
  }

  // Inserts the card, lets the belt read it, then closes the belt; returns the closing time.
  double InsertAndClose(VantorCard* card) {
    // The card is turned over and inserted first, and two seconds pass so that the sounds of the
    // reading are over or running before the records are emptied. What a test finds in sounds,
    // stops and triggers afterwards therefore comes from the closing and not from the insertion.
    card->FanPai();
    card->SetIsInsert();
    world.Step(2.0);
    sounds.clear();
    stops.clear();
    triggers.clear();
    // Taken before CloseDriver, with no frame in between. Whatever the closing does within the
    // call carries exactly this time, so tests may compare it with equality, while later steps
    // need a tolerance of a frame.
    double t = world.time();
    belt()->CloseDriver();
    return t;
  }
  // Times at which the card's swap step ran.
  void WatchInitChar(VantorCard* card) {
    // AfterHenshin also fires when the character is not changed, as the no-swap test relies on. An
    // entry in initAt shows that the step ran, not that a new character appeared.
    card->AfterHenshin.AddListener([this](const json&) { initAt.push_back(world.time()); });
  }
  // Counts the old and the new character alike, so the result is 2 while a swap is under way and
  // falls back to 1 when the old one is destroyed.
  int CharactersUnderCharPos() const { return static_cast<int>(belt()->CharPos->children().size()); }
  RecordingVideo* AddVideoService() { return world.CreateObject("Video")->AddComponent<RecordingVideo>(); }

  std::vector<double> initAt;
};

// ---------------------------------------------------------------- timing without video

TEST_F(CardTransformationTest, SoundTypesTimeTheVoiceAgainstTheSwap) {
  struct Case {
    const char* what;
    int soundType;
    float waitTime;
    std::vector<std::pair<std::string, double>> sounds;  // path, seconds after closing
    double swapAfter;                                    // < 0: no swap
  };
  // For Type2 the swap time is 0.6 + 0.5 = 1.1 s. For Type3 it is 0.6 + 1.0 - 0.2 = 1.4 s, taken
  // from the length of the name; its waitTime of 9 s is far longer than the 3 s the test runs, so
  // a swap that waited for it would not be seen at all.
  const Case cases[] = {
      {"Type1: line at once, swap after waitTime", 0, 1.2f, {{"Audio/Card/Vantor/type1", 0}}, 1.2},
      {"Type2: open, 0.6 s, line, swap after waitTime",
       1,
       0.5f,
       {{"Audio/VantorDriver/open", 0}, {"Audio/Card/Vantor/type2", 0.6}},
       1.1},
      {"Type3: open, 0.6 s, name, type3 0.2 s before the name ends, swap with it",
       2,
       9.0f,
       {{"Audio/VantorDriver/open", 0}, {"Audio/Card/Vantor/name", 0.6}, {"Audio/Card/Vantor/type3", 1.4}},
       1.4},
      {"an unknown timing ends the routine", 7, 0.5f, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    initAt.clear();
    BuildBelt();
    // Defines the card anew with the timing of this case. The key in the card data is spelled
    // wiilChangeForm while the member is willChangeForm, so the two spellings can't be swapped for
    // one another.
    AddCard("Vantor", {{"waitTime", c.waitTime}, {"wiilChangeForm", true}, {"willPlaySkillSound", true}});
    VantorCard* card = NewCard("Vantor");
    ASSERT_NE(card, nullptr);
    // Set on the finished card through a cast, because the table also holds 7, a number outside
    // the three timings 0 to 2 that the other rows use.
    card->soundType = static_cast<SoundType>(c.soundType);
    WatchInitChar(card);
    double t0 = InsertAndClose(card);
    // Three seconds cover the latest swap in the table, 1.4 s, and leave time for the hand-over
    // that follows, so the name of the current character can be checked as well.
    world.Step(3.0);
    // The routine starts by silencing the reading wait and flashing the lights.
    EXPECT_EQ(stops, std::vector<std::string>{"SoundManager"});
    // Exact equality is meant: the lights flash inside CloseDriver itself, before another frame
    // runs.
    EXPECT_EQ(TriggerTimes("Lights", "henshin"), std::vector<double>{t0});
    for (auto& [path, after] : c.sounds) {
      auto ts = SoundTimes(path);
      ASSERT_FALSE(ts.empty()) << path;
      EXPECT_NEAR(ts.back(), t0 + after, kFrame) << path;
    }
    // Goes through all four voice lines, not just the expected ones, so that an extra line is
    // caught too. In the Type1 row, for instance, type1 must have played once and name, type2 and
    // type3 not at all.
    for (const char* line : {"/name", "/type1", "/type2", "/type3"}) {
      bool expected = false;
      for (auto& s : c.sounds) expected |= s.first == std::string("Audio/Card/Vantor") + line;
      EXPECT_EQ(SoundCount(std::string("Audio/Card/Vantor") + line), expected ? 1 : 0) << line;
    }
    EXPECT_EQ(SoundCount("Audio/VantorDriver/wait"), 0);
    // With a timing the routine doesn't know it ends before the swap step, so neither the listener
    // nor the character on screen may show a change.
    if (c.swapAfter < 0) {
      EXPECT_TRUE(initAt.empty());
      EXPECT_EQ(curChar()->name(), "People");
      continue;
    }
    ASSERT_EQ(initAt.size(), 1u);
    EXPECT_NEAR(initAt[0], t0 + c.swapAfter, kFrame);
    ASSERT_EQ(SoundTimes("Audio/skill").size(), 1u);
    // The swap time itself may be off by a frame, but the skill sound belongs to the swap step and
    // has to carry the very same time.
    EXPECT_EQ(SoundTimes("Audio/skill")[0], initAt[0]);
    EXPECT_EQ(curChar()->name(), "Vantor");
  }
}

// ---------------------------------------------------------------- timing with video

TEST_F(CardTransformationTest, VideoBranchIgnoresTheSoundTypeAndLeavesOutTheSkillSound) {
  // The first three flags say whether the belt and the card ask for a video and whether the name
  // comes before it. The next two say whether the request can be met. Keeping them apart lets a
  // row ask for a video that never plays.
  struct Case {
    const char* what;
    bool toggle;
    bool haveVideo;
    bool nameFirst;
    bool service;
    bool clip;         // the service found the clip
    double playAfter;  // < 0: no play asked for
    double swapAfter;
    bool skill;
  };
  // In the first row the swap is at 0.5 + 0.5 = 1.0 s. In the second the name starts at 0.3 s and
  // lasts 1.0 s, so the video starts at 0.3 + 1.0 - 0.1 = 1.2 s and the swap follows at 1.7 s. The
  // remaining rows fall back to Type1, whose swap comes after the waitTime of 0.4 s.
  const Case cases[] = {
      {"video, no name: play after 0.5 s, swap 0.5 s later", true, true, false, true, true, 0.5, 1.0, false},
      {"video after the name: play 0.1 s before the name ends", true, true, true, true, true, 1.2, 1.7, false},
      {"switch off: the card's own timing, with the skill sound", false, true, false, true, true, -1, 0.4, true},
      {"no video on the card: its own timing", true, false, false, true, true, -1, 0.4, true},
      // The switch never makes a card worse: without its clip it keeps its voice and skill sound.
      {"no video service: the card's own timing", true, true, false, false, false, -1, 0.4, true},
      {"clip missing: the card's own timing", true, true, false, true, false, -1, 0.4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    initAt.clear();
    log.Clear();
    BuildBelt({.video = c.toggle});
    RecordingVideo* video = c.service ? AddVideoService() : nullptr;
    // Has to be set before the belt closes, since the card asks for the preload at that very
    // moment and its choice of branch depends on the answer.
    if (video) video->hasClip = c.clip;
    // The condition names the clip and carries the video flags.
    AddCard("Vantor", {{"soundType", "Type1"},
                       {"waitTime", 0.4},
                       {"conditionsList",
                        {{{"target", "who"},
                          {"content", "People"},
                          {"_videoName", "VantorClip"},
                          {"isHaveVideo", c.haveVideo},
                          {"isPlayNameBeforeVideo", c.nameFirst},
                          {"iswillPlaySkillSound", true},
                          {"iswillChangeForm", true},
                          {"_soundType", "Type1"}}}}});
    VantorCard* card = NewCard("Vantor");
    ASSERT_NE(card, nullptr);
    WatchInitChar(card);
    double t0 = InsertAndClose(card);
    world.Step(3.0);
    ASSERT_EQ(initAt.size(), 1u);
    EXPECT_NEAR(initAt[0], t0 + c.swapAfter, kFrame);
    // The condition asks for the skill sound in all rows, so a count of 0 can come only from the
    // video branch leaving it out.
    EXPECT_EQ(SoundCount("Audio/skill"), c.skill ? 1 : 0);
    EXPECT_EQ(curChar()->name(), "Vantor");
    // Asking and playing are two steps. In the row with the missing clip, asked is true and
    // videoBranch false: the service sees a preload and no play, and the card speaks its type1
    // line and swaps at 0.4 s as if there were no video.
    bool asked = c.toggle && c.haveVideo;
    bool videoBranch = asked && c.service && c.clip;
    EXPECT_EQ(SoundCount("Audio/Card/Vantor/type1"), videoBranch ? 0 : 1);
    EXPECT_EQ(SoundCount("Audio/Card/Vantor/name"), videoBranch && c.nameFirst ? 1 : 0);
    if (videoBranch && c.nameFirst) {
      EXPECT_NEAR(SoundTimes("Audio/Card/Vantor/name")[0], t0 + 0.3, kFrame);
    }
    if (!video) {
      EXPECT_TRUE(log.Contains("no video service"));
      continue;
    }
    if (!asked) {
      // With the switch off or no video on the card, the service must not even be asked to
      // preload.
      EXPECT_TRUE(video->calls.empty());
      continue;
    }
    ASSERT_GE(video->calls.size(), 1u);
    EXPECT_EQ(video->calls[0].what, "preload");
    EXPECT_EQ(video->calls[0].name, "VantorClip");
    // The preload is requested with canPlay false and in the closing call itself. Starting the
    // clip is left to the separate play request, which is why the two times are checked one by
    // one.
    EXPECT_FALSE(video->calls[0].canPlay);
    EXPECT_EQ(video->calls[0].t, t0);
    if (c.playAfter < 0) {
      EXPECT_EQ(video->calls.size(), 1u);
      continue;
    }
    ASSERT_EQ(video->calls.size(), 2u);
    EXPECT_EQ(video->calls[1].what, "play");
    EXPECT_NEAR(video->calls[1].t, t0 + c.playAfter, kFrame);
  }
}

// ---------------------------------------------------------------- the swap styles

TEST_F(CardTransformationTest, PixelDissolveTakesTheOldHalfWayThenFadesTheNewIn) {
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}, {"henshinEffect", "e1"}});
  VantorCard* card = NewCard("Vantor");
  // A counted reference turns false once the object is destroyed. The loop below tests it before
  // it touches oldSr, a plain pointer that must not be used after the hand-over.
  Ref<GameObject> old(curChar());
  SpriteRenderer* oldSr = old->GetComponent<SpriteRenderer>();
  // An extra part of the old character is hidden when it is replaced.
  GameObject* extra = world.CreateObject("Cape", old.get());
  old->GetComponent<Character>()->SetActiveBeforeFlash = {Ref<GameObject>(extra)};
  // Switched off on purpose, so that finding it enabled after InitChar proves that the swap turns
  // the old sprite on again before dissolving it.
  oldSr->SetEnabled(false);
  log.Clear();

  double t0 = world.time();
  card->InitChar();
  ASSERT_EQ(CharactersUnderCharPos(), 2);
  // The new character is added behind the old one under CharPos, so it has index 1 until the old
  // one is destroyed.
  GameObject* created = belt()->CharPos->children()[1];
  Ref<GameObject> fresh(created);
  SpriteRenderer* newSr = created->GetComponent<SpriteRenderer>();
  EXPECT_EQ(created->name(), "Vantor");
  EXPECT_EQ(created->templatePath(), "Prefabs/Character/Vantor");
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0].text, "Vantor");  // the character name is logged
  // The new character starts invisible twice over, disabled and fully pixelated, while the old one
  // stays current and moves to a lower sorting order. The belt's curChar changes only when the
  // first half of the effect is done.
  EXPECT_FALSE(newSr->enabled());
  EXPECT_EQ(newSr->material.pixelateFade, 1.0f);
  EXPECT_EQ(oldSr->sortingOrder, -1);
  EXPECT_TRUE(oldSr->enabled());
  EXPECT_FALSE(extra->activeSelf());
  EXPECT_EQ(curChar(), old.get());

  double handedAt = -1, clearAt = -1;
  float oldMax = 0;
  while (world.time() < t0 + 0.8) {
    world.Frame();
    if (old) oldMax = std::max(oldMax, oldSr->material.pixelateFade);
    // Destroying the old character, naming the new one as current and enabling its sprite have to
    // fall in the same frame. Otherwise there would be a frame with both characters or with none.
    if (handedAt < 0 && belt()->curChar.get() == created) {
      handedAt = world.time();
      EXPECT_FALSE(old);
      EXPECT_TRUE(newSr->enabled());
    }
    if (handedAt > 0 && clearAt < 0 && newSr->material.pixelateFade < 1e-4f) clearAt = world.time();
  }
  // Half way, never further (the last frame before the hand-over is just short of it).
  EXPECT_GT(oldMax, 0.45f);
  EXPECT_LE(oldMax, 0.5f + 1e-4f);
  // Each half takes 0.2 s: the old character goes from clear to 0.5, then the new one goes from 1
  // to clear, which ends at about 0.4 s.
  EXPECT_NEAR(handedAt, t0 + 0.2, kFrame);
  EXPECT_NEAR(clearAt, t0 + 0.4, 2 * kFrame);  // the second tween starts in the frame after the first ends
  EXPECT_TRUE(fresh);
  EXPECT_EQ(CharactersUnderCharPos(), 1);
}

// The circle style shows both characters at once. The old one is drawn outside the mask and the
// new one inside it, so growing the mask from 0 to 4.5 within half a second uncovers the new
// character.
TEST_F(CardTransformationTest, CircleWipeGrowsTheMaskAndUnmasksTheNewCharacter) {
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}, {"henshinEffect", "e2"}});
  VantorCard* card = NewCard("Vantor");
  Ref<GameObject> old(curChar());
  SpriteRenderer* oldSr = old->GetComponent<SpriteRenderer>();
  GameObject* mask = belt()->circlemask.get();
  // An odd starting size makes the reset visible: InitChar has to bring the scale back to 0 before
  // the mask grows, whatever an earlier swap left behind.
  mask->transform().SetLocalScale({9, 9, 9});
  double t0 = world.time();
  card->InitChar();
  GameObject* created = belt()->CharPos->children()[1];
  SpriteRenderer* newSr = created->GetComponent<SpriteRenderer>();
  EXPECT_TRUE(mask->activeSelf());
  EXPECT_EQ(mask->transform().localScale().x, 0.0f);
  EXPECT_EQ(oldSr->maskInteraction, MaskInteraction::VisibleOutsideMask);
  EXPECT_EQ(newSr->maskInteraction, MaskInteraction::VisibleInsideMask);
  EXPECT_TRUE(newSr->enabled());

  double handedAt = -1;
  float scaleBefore = 0;
  while (world.time() < t0 + 0.8) {
    // Read before the frame runs, so at the hand-over scaleBefore holds the last size before it. A
    // value above 4.0 shows that the mask was almost fully grown when the old character was taken
    // away.
    float s = mask->transform().localScale().x;
    world.Frame();
    if (handedAt < 0 && curChar() == created) {
      handedAt = world.time();
      scaleBefore = s;
    }
    if (std::fabs(world.time() - (t0 + 0.25)) < 1e-6) {
      EXPECT_GT(mask->transform().localScale().x, 0.5f);
      EXPECT_LT(mask->transform().localScale().x, 4.5f);
    }
  }
  EXPECT_NEAR(handedAt, t0 + 0.5, kFrame);
  EXPECT_GT(scaleBefore, 4.0f);
  EXPECT_NEAR(mask->transform().localScale().z, 4.5f, 1e-4);
  // The mask is switched off but keeps its final scale of 4.5. The new sprite has to stop
  // depending on the mask at the same time, hence the check for None that follows.
  EXPECT_FALSE(mask->activeSelf());
  EXPECT_EQ(newSr->maskInteraction, MaskInteraction::None);
  EXPECT_FALSE(old);
}

TEST_F(CardTransformationTest, OwnAnimationStyleOnlyStartsTheNewCharactersAnimation) {
  AddChar("VantorVe", {{"triggerName", "arrive"}});
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}, {"henshinEffect", "e3"}, {"charName", "x"}});
  VantorCard* card = NewCard("Vantor");
  // Assigned after the card was made, so it replaces the name given in the card data and decides
  // which template InitChar uses.
  card->charName = "VantorVe";
  GameObject* old = curChar();
  card->InitChar();
  world.Step(1.0);
  EXPECT_EQ(TriggersOn("Belt/CharPos/VantorVe"), std::vector<std::string>{"arrive"});
  EXPECT_EQ(curChar(), old);  // the animation hands over, not the card
  // After a full second both characters are still there, the old one merely moved back in the
  // sorting order. In this style the removal is left to operations such as those the character's
  // own clip calls.
  EXPECT_EQ(CharactersUnderCharPos(), 2);
  EXPECT_EQ(old->GetComponent<SpriteRenderer>()->sortingOrder, -1);
}

// ---------------------------------------------------------------- no swap

TEST_F(CardTransformationTest, NoSwapWhileTheDeviceIsShownOrWithoutAFormChange) {
  struct Case {
    const char* what;
    bool device;
    bool change;
    bool skill;
  };
  const Case cases[] = {
      {"device shown, skill", true, true, true},
      {"device shown, no skill", true, true, false},
      {"no form change, skill", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    initAt.clear();
    sounds.clear();
    log.Clear();
    BuildBelt({.showingZentab = c.device});
    AddCard("Vantor", {{"wiilChangeForm", c.change}, {"willPlaySkillSound", c.skill}});
    VantorCard* card = NewCard("Vantor");
    WatchInitChar(card);
    // Called directly, without closing the belt, so that the swap step is tested apart from any
    // voice timing.
    card->InitChar();
    world.Step(1.0);
    // The listeners are told once even when nothing is swapped, and the skill sound follows its
    // own flag. Code that waits for AfterHenshin therefore isn't left hanging by a card without a
    // form change.
    EXPECT_EQ(initAt.size(), 1u);
    EXPECT_EQ(SoundCount("Audio/skill"), c.skill ? 1 : 0);
    EXPECT_EQ(CharactersUnderCharPos(), 1);
    EXPECT_EQ(curChar()->name(), "People");
    // InitChar logs the name of the character it creates, as the dissolve test shows, so a log
    // without that name means the step stopped before creating one.
    EXPECT_FALSE(log.Contains("Vantor"));
  }
}

TEST_F(CardTransformationTest, AMissingCharacterTemplateLeavesTheCharacterInPlace) {
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}});
  VantorCard* card = NewCard("Vantor");
  card->charName = "Nobody";
  GameObject* old = curChar();
  card->InitChar();
  world.Step(0.5);
  EXPECT_EQ(curChar(), old);
  EXPECT_EQ(CharactersUnderCharPos(), 1);
  // The log has to name the full path of the template, which tells whoever edits card data what
  // could not be found.
  EXPECT_TRUE(log.Contains("Prefabs/Character/Nobody"));
}

// ---------------------------------------------------------------- scheduled swaps

TEST_F(CardTransformationTest, StoppingRoutinesKeepsTheScheduledSwapDestroyingTheCardDropsIt) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "card destroyed" : "routines stopped");
    world.Clear();
    BuildBelt();
    AddCard("Vantor", {{"wiilChangeForm", true}, {"waitTime", 1.0}});
    VantorCard* card = NewCard("Vantor");
    InsertAndClose(card);
    // Half of the waitTime of 1.0 s has passed, so the swap is scheduled but has not run. What
    // happens next decides whether it survives.
    world.Step(0.5);
    // The pending swap is not part of the routine, so stopping the routines leaves it alone. It is
    // tied to the card's life instead: when FlyCurCard removes the card, the swap goes with it and
    // People stays.
    card->StopAllCoroutines();
    if (destroy) belt()->FlyCurCard();
    world.Step(1.5);
    EXPECT_EQ(curChar()->name(), destroy ? "People" : "Vantor");
  }
}

TEST_F(CardTransformationTest, ClosingTwiceInQuickSuccessionSwapsTwiceAndKeepsTheLast) {
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}, {"waitTime", 1.0}, {"henshinEffect", "e1"}});
  VantorCard* card = NewCard("Vantor");
  WatchInitChar(card);
  double t0 = InsertAndClose(card);
  // The two closings are 0.05 + 0.05 = 0.1 s apart. The first swap runs at 1.0 s and would hand
  // over at 1.2 s, so the second, at 1.1 s, finds it half way.
  world.Step(0.05);
  belt()->OpenDriver();
  world.Step(0.05);
  belt()->CloseDriver();
  // Both scheduled swaps run, the second while the first is still dissolving.
  world.Step(2.0);
  ASSERT_EQ(initAt.size(), 2u);
  EXPECT_NEAR(initAt[1] - initAt[0], 0.1, kFrame);
  EXPECT_NEAR(initAt[0], t0 + 1.0, kFrame);
  ASSERT_EQ(CharactersUnderCharPos(), 1);
  GameObject* last = curChar();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name(), "Vantor");
  // A dissolving character starts with its sprite disabled. Two overlapping swaps must still end
  // with one character that is both current and visible.
  EXPECT_TRUE(last->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_EQ(belt()->CharPos->children()[0], last);
}

// ---------------------------------------------------------------- the rider-8 rule

TEST_F(CardTransformationTest, JastroCaseKeepsAFormThatIsAlreadyOnScreen) {
  struct Case {
    const char* card;
    const char* onScreen;
    bool change;
  };
  // The rule is not symmetric: JastroLurrow over JastroRod keeps the form on screen, while
  // JastroRod over JastroLurrow changes it. It also depends on the pair, as JastroLurrow over
  // plain Jastro does change.
  const Case cases[] = {
      {"JastroLurrow", "JastroRod", false}, {"JastroBrakka", "Jastro", false}, {"JastroMirrel", "JastroGun", false},
      {"JastroThundo", "JastroAx", false},  {"JastroLurrow", "Jastro", true},  {"JastroRod", "JastroLurrow", true},
      {"Vantor", "JastroRod", true},        {"JastroBrakka", "People", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " over " + c.onScreen);
    world.Clear();
    BuildBelt({.character = c.onScreen});
    VantorCard* card = NewCard("Vantor");
    ASSERT_NE(card, nullptr);
    card->charName = c.card;
    // Starts as true, so that a false afterwards can only come from JastroCase.
    card->willChangeForm = true;
    card->JastroCase();
    EXPECT_EQ(card->willChangeForm, c.change);
  }
}

TEST_F(CardTransformationTest, ARider8CardClosedOverItsFormKeepsItForGood) {
  AddChar("JastroLurrow");
  BuildBelt({.character = "JastroRod"});
  AddCard(
      "Lurrow",
      {{"waitTime", 0.2},
       {"conditionsList",
        {{{"target", "who"}, {"content", "JastroRod"}, {"_charName", "JastroLurrow"}, {"iswillChangeForm", true}}}}});
  VantorCard* card = NewCard("Lurrow");
  // Makes sure that the condition matched JastroRod and gave the card its name. Without that the
  // rule would have nothing to compare and the test would prove nothing.
  ASSERT_EQ(card->charName, "JastroLurrow");
  InsertAndClose(card);
  world.Step(1.0);
  EXPECT_EQ(curChar()->name(), "JastroRod");
  EXPECT_FALSE(card->willChangeForm);
  // The first closing left willChangeForm false on the card, and opening the belt doesn't bring it
  // back, so the second closing must not swap either.
  belt()->OpenDriver();
  belt()->CloseDriver();
  world.Step(1.0);
  EXPECT_EQ(curChar()->name(), "JastroRod");
  EXPECT_EQ(CharactersUnderCharPos(), 1);
}

// ---------------------------------------------------------------- template operations

TEST_F(CardTransformationTest, CastOffActsOnlyOnTheFormThatCanShedItsArmour) {
  struct Case {
    const char* who;
    bool canCastOff;  // its animator knows "castoff"
    bool sheds;
  };
  const Case cases[] = {{"People", false, false}, {"Vantor", false, false}, {"TorrakMasked", true, true}};
  AddCard("CastOff");
  AddCard("Next", {{"conditionsList", {{{"target", "who"}, {"content", "Torrak"}, {"_charName", "TorrakHyper"}}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    world.Clear();
    triggers.clear();
    BuildBelt({.character = c.who});
    // Taken before CastOff, because casting off renames the character. The trigger is expected
    // under the old path, TorrakMasked, although the character is called Torrak afterwards.
    const std::string path = curChar()->Path();
    if (c.canCastOff)
      curChar()->GetComponent<Animator>()->triggers.push_back({"castoff", "Anim/Character/Torrak/castoff"});

    NewCard("Vantor")->CastOff();  // not the cast-off card: nothing, whoever is on screen
    EXPECT_EQ(curChar()->name(), c.who);
    EXPECT_TRUE(TriggersOn(path).empty());

    VantorCard* card = NewCard("CastOff");
    // The operation goes by the audio name. This card takes it from its own name, and the table of
    // operations further down sets it by hand for the same reason.
    ASSERT_EQ(card->audioName, "CastOff");
    card->CastOff();
    EXPECT_EQ(TriggersOn(path), c.sheds ? std::vector<std::string>{"castoff"} : std::vector<std::string>{});
    EXPECT_EQ(curChar()->name(), c.sheds ? "Torrak" : c.who);
    // Later cards match their conditions against the new name.
    EXPECT_EQ(NewCard("Next")->charName, c.sheds ? "TorrakHyper" : "Next");
  }
}

TEST_F(CardTransformationTest, Fun1UnmasksTheCurrentCharacter) {
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  SpriteRenderer* sr = curChar()->GetComponent<SpriteRenderer>();
  sr->maskInteraction = MaskInteraction::VisibleInsideMask;
  card->Fun1();
  EXPECT_EQ(sr->maskInteraction, MaskInteraction::None);
}

// What scene data, clips and the card's dragger bind by name does what its
// name says: each row calls one operation through the registry on a fresh
// card and checks that operation's own effect.
TEST_F(CardTransformationTest, OperationsAreCallableByName) {
  BuildBelt();
  AddCard("Vantor", {{"wiilChangeForm", true}});
  VantorCard* card = NewCard("Vantor");
  EXPECT_TRUE(Registry::Call(*card, "InitChar"));
  EXPECT_EQ(belt()->CharPos->children().size(), 2u);
  EXPECT_TRUE(Registry::Call(*card, "Henshin"));  // started as a routine
  EXPECT_EQ(TriggerTimes("Lights", "henshin").size(), 1u);
  // Destroying the card drops any swap it still has scheduled, so it can't break into the rows
  // below.
  world.Destroy(card->gameObject());
  world.Frame();

  struct Row {
    const char* method;
    std::function<void(VantorCard&)> prepare;
    double wait;  // seconds run after the call, before the check
    std::function<void(VantorCard&)> check;
  };
  auto nothing = [](VantorCard&) {};
  const Row rows[] = {
      {"ChangeName",
       [](VantorCard& c) {
         Condition who;
         who.target = Target::who;
         who.content = "People";  // the character on screen
         who._audioName = "Matched";
         c.conditionsList = {who};
       },
       0, [](VantorCard& c) { EXPECT_EQ(c.audioName, "Matched"); }},
      {"FanPai", nothing, 0, [&](VantorCard&) { EXPECT_EQ(SoundCount("Audio/VantorDriver/fan"), 1); }},
      {"SetIsInsert", nothing, 0,
       [&](VantorCard& c) {
         EXPECT_TRUE(c.isInsert);
         EXPECT_EQ(SoundCount("Audio/VantorDriver/Insert"), 1);
       }},
      {"PlayWait", nothing, 0.8, [&](VantorCard&) { EXPECT_EQ(SoundCount("Audio/VantorDriver/ORVEKRIDE"), 1); }},
      {"Fly", nothing, 0, [&](VantorCard&) { EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 1); }},
      {"JastroCase",
       [&](VantorCard& c) {
         c.charName = "JastroBrakka";
         c.willChangeForm = true;
         // Renaming the character on screen is enough for the rule, which compares names. All rows
         // share this one character, so the check has to set the name back to People for the rows
         // that follow.
         curChar()->SetName("Jastro");  // already that form on screen
       },
       0,
       [&](VantorCard& c) {
         EXPECT_FALSE(c.willChangeForm);
         curChar()->SetName("People");
       }},
      {"Fun1",
       [&](VantorCard&) {
         curChar()->GetComponent<SpriteRenderer>()->maskInteraction = MaskInteraction::VisibleInsideMask;
       },
       0,
       [&](VantorCard&) {
         EXPECT_EQ(curChar()->GetComponent<SpriteRenderer>()->maskInteraction, MaskInteraction::None);
       }},
      {"CastOff", [](VantorCard& c) { c.audioName = "CastOff"; }, 0,
       [&](VantorCard&) {
         // The plain form has no armour to cast off: it stays as it is.
         EXPECT_EQ(curChar()->name(), "People");
         EXPECT_TRUE(TriggersOn("Belt/CharPos/People").empty());
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    VantorCard* c = NewCard("Vantor");
    ASSERT_NE(c, nullptr);
    // Tells whether the card outlived the operation and the wait. It is tested before the check
    // runs, since the check works on the plain pointer.
    Ref<VantorCard> keep(c);
    r.prepare(*c);
    // Emptied after the preparation and right before the call, so the counts of 1 belong to this
    // operation alone.
    sounds.clear();
    triggers.clear();
    ASSERT_TRUE(Registry::Call(*c, r.method));
    if (r.wait > 0) world.Step(r.wait);
    ASSERT_TRUE(keep);
    r.check(*c);
    world.Destroy(c->gameObject());
    world.Frame();
  }
}

}  // namespace
}  // namespace vantor
