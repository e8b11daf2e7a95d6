// The belt controller: its open/closed state table, the release back to the
// plain form in its three shapes, and the put-on button.
// threaded suite: VantorDriverTest
#include "belt/vantor_driver.h"

#include <algorithm>

#include "belt/card_fixture.h"
#include "belt/set_belt.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;
using testing::kFrame;

// Played for opening and also for a close that is not a release, so the sound alone does not tell
// which call ran. A release plays kRelease in its place.
const std::string kOpen = "Audio/VantorDriver/open";
const std::string kRelease = "Audio/VantorDriver/jiechu";

// Build must run before Forget, Shook or any use of the pointers below, which stay null until
// then. Tests that loop over cases call world.Clear and then Build, so each case gets its own belt
// and fresh pointers.
class VantorDriverTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    AddSound(kRelease, 0.6);
    AddSound("Audio/VantorDriver/set", 0.2);
    AddSound("Audio/Card/Vantor/type1", 1.5);
    AddSound("Audio/Card/Final/type1", 1.5);
    AddChar("People");
    AddChar("Vantor");
    AddCard("Vantor");
    // The type makes this the yellow card, so its insertion shows on the YellowHolder overlay,
    // while the plain Vantor card shows on the red one.
    AddCard("Final", {{"cardType", "FINAL_FORMRIDE"}});
  }

  // The card fixture's belt plus what the release and the opening effect
  // reach: the put-on button, the belt picture, the opening effect and the
  // camera service. The belt is on, so the button is hidden.
  void Build(const BeltOptions& o = {}) {
    // Comes first because the lines below reach into what it creates: the camera object and the
    // belt controller.
    BuildBelt(o);
    shake = world.Find("Main Camera")->AddComponent<CameraShake>();
    button = world.CreateObject("SetBeltButton");
    // One BeltView object is shared by the button's component and, below, by the controller. A
    // release hides it and the button shows it again, so both must point at the same object.
    button->AddComponent<SetBelt>()->belt = Ref<GameObject>(beltView = world.CreateObject("BeltView"));
    button->SetActive(false);
    belt()->SetBelt = Ref<GameObject>(button);
    belt()->Belt = Ref<GameObject>(beltView);
    belt()->openEffectAni = Ref<Animator>(world.CreateObject("OpenEffect")->AddComponent<Animator>());
    world.Frame();
    // Last, so that sounds and triggers from building are not counted as results of the call under
    // test, and the camera fields get their marker values.
    Forget();
  }
  BeltOptions With(const std::string& character, const std::string& state = "Open", bool device = false) {
    BeltOptions o;
    o.character = character;
    o.beltState = state;
    o.showingZentab = device;
    return o;
  }
  // Clears the records, and marks the camera so a shake request shows.
  void Forget() {
    sounds.clear();
    triggers.clear();
    // A negative value that a shake request does not leave behind, so Shook stays false until a
    // call really sets both fields.
    shake->shakeAmount = -1;
    shake->shakeDuration = -1;
  }
  bool Shook() const { return shake->shakeAmount == 0.1f && shake->shakeDuration == 0.05f; }
  GameObject* icon() const { return world.Find("UI/Icon"); }
  VantorCard* InsertedCard(const std::string& name) {
    VantorCard* card = NewCard(name);
    card->FanPai();
    card->SetIsInsert();
    // Moves the clock on two seconds and leaves records behind, so callers run Forget and read
    // their start time after this, not before.
    world.Step(2.0);  // read, then beeping
    return card;
  }
  // During a release CharPos holds both the old and the new character; passing the old one gives
  // the new one. Destroyed children are skipped, and null comes back when no other live one is
  // there.
  GameObject* OtherCharacter(GameObject* than) const {
    for (GameObject* c : belt()->CharPos->children())
      if (c != than && !c->destroyed()) return c;
    return nullptr;
  }
  // Passes null through, so a failed lookup can be handed straight in.
  SpriteRenderer* SpriteOf(GameObject* o) const { return o ? o->GetComponent<SpriteRenderer>() : nullptr; }

  CameraShake* shake = nullptr;
  GameObject* button = nullptr;
  GameObject* beltView = nullptr;
};

TEST_F(VantorDriverTest, CreationRegistersAndTracksOnePointerAtSixtyFrames) {
  Build();
  EXPECT_NE(belt(), nullptr);
  EXPECT_EQ(world.targetFrameRate, 60);
  EXPECT_FALSE(world.multiTouchEnabled);
}

// ---------------------------------------------------------------- the state table

TEST_F(VantorDriverTest, OpeningAClosedBeltFlashesShowsTheCaseAndOpensTheEffectOnlyWithTheDevice) {
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "device shown" : "no device");
    world.Clear();
    Build(With("People", "Close", device));
    // Hidden beforehand, so that finding it active at the end proves the opening showed it.
    icon()->SetActive(false);
    // The clock moves only when the world is stepped, so a trigger fired inside the call carries
    // exactly this time and can be compared for equality.
    double t0 = world.time();
    belt()->OpenDriver();
    EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{kOpen});
    EXPECT_TRUE(Shook());
    EXPECT_EQ(TriggerTimes("Lights", "flash"), std::vector<double>{t0});
    EXPECT_TRUE(TriggersOn("BeltBody").empty());
    EXPECT_EQ(TriggersOn("OpenEffect"), device ? std::vector<std::string>{"open"} : std::vector<std::string>{});
    EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);
    EXPECT_TRUE(icon()->activeSelf());
  }
}

// The outcome depends on the card first. An inserted card transforms and is kept, and a card only
// chosen is destroyed. With no card, the belt releases the character unless it is the plain human
// or the device is shown; in those two cases it is only pulled shut.
TEST_F(VantorDriverTest, ClosingAnOpenBeltActsOnTheCardOrTheCharacter) {
  // kChosen is a card just created; kInserted has also been turned over, pushed in and given time
  // to be read.
  enum CardKind { kNone, kChosen, kInserted };
  struct Case {
    const char* what;
    const char* character;
    bool device;
    CardKind card;
    const char* cardName;
    std::vector<std::string> soundsAtOnce;
    const char* overlay;  // gets "InsertRed2"; "" for none
    bool henshin;
    // Checked only for rows that have a card; in the others the value has no effect.
    bool cardKept;
    // True means a second character stands under CharPos, the belt picture is hidden and the
    // put-on button is shown, all by the time the call returns.
    bool released;
  };
  const Case cases[] = {
      {"inserted red card",
       "People",
       false,
       kInserted,
       "Vantor",
       {kOpen, "Audio/Card/Vantor/type1"},
       "Canvas/RedHolder/Red",
       true,
       true,
       false},
      {"inserted yellow card, device shown",
       "Ambrel",
       true,
       kInserted,
       "Final",
       {kOpen, "Audio/Card/Final/type1"},
       "Canvas/YellowHolder/Yellow",
       true,
       true,
       false},
      {"chosen card never pushed in", "Ambrel", false, kChosen, "Vantor", {kOpen}, "", false, false, false},
      {"no card, a plain form", "Ambrel", false, kNone, "", {kRelease}, "", false, false, true},
      {"no card, a completed form", "VantorK", false, kNone, "", {kRelease}, "", false, false, true},
      {"no card, the plain human", "People", false, kNone, "", {kOpen}, "", false, false, false},
      {"no card, device shown", "Ambrel", true, kNone, "", {kOpen}, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    Build(With(c.character, "Open", c.device));
    GameObject* before = curChar();
    // A Ref turns false once its object is destroyed, which is how the cardKept check can look at
    // the card after the close.
    Ref<VantorCard> card;
    if (c.card == kChosen) card = Ref<VantorCard>(NewCard(c.cardName));
    if (c.card == kInserted) card = Ref<VantorCard>(InsertedCard(c.cardName));
    Forget();
    double t0 = world.time();

    belt()->CloseDriver();

    EXPECT_EQ(TakeSoundPaths(), c.soundsAtOnce);
    EXPECT_TRUE(Shook());
    EXPECT_EQ(TriggerTimes("BeltBody", "pull"), std::vector<double>{t0});
    EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Close);
    EXPECT_EQ(icon()->activeSelf(), c.device) << "the case icon stays only with the device";
    EXPECT_EQ(TriggerTimes("Lights", "henshin").size(), c.henshin ? 1u : 0u);
    for (const char* o : {"Canvas/RedHolder/Red", "Canvas/YellowHolder/Yellow"}) {
      auto got = TriggersOn(o);
      if (o == std::string(c.overlay))
        EXPECT_EQ(got, std::vector<std::string>{"InsertRed2"}) << o;
      else
        EXPECT_TRUE(got.empty()) << o;
    }
    if (c.card != kNone) {
      EXPECT_EQ(static_cast<bool>(card), c.cardKept);
    }
    EXPECT_EQ(curChar(), before) << "nothing is swapped in the closing call itself";
    // Two children right after a release: the old character, still current and about to dissolve,
    // and the new one waiting to take over.
    EXPECT_EQ(belt()->CharPos->children().size(), c.released ? 2u : 1u);
    EXPECT_EQ(beltView->activeSelf(), !c.released);
    EXPECT_EQ(button->activeSelf(), c.released);

    // The card's reading wait ended with the close: no beep follows.
    world.Step(3.0);
    EXPECT_EQ(SoundCount("Audio/VantorDriver/wait"), 0);
  }
}

// An inserted card and a shown device are set up on purpose: if the state check let a call
// through, it would have sounds, triggers and an icon change to show for it.
TEST_F(VantorDriverTest, OutOfOrderOpensAndClosesChangeNothingAndAreSilent) {
  struct Case {
    const char* state;
    void (VantorDriver::*op)();
    bool iconBefore;  // the opposite of what the operation would leave
  };
  const Case cases[] = {
      {"Open", &VantorDriver::OpenDriver, false},
      {"Close", &VantorDriver::CloseDriver, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    world.Clear();
    Build(With("Ambrel", c.state, true));
    Ref<VantorCard> card(InsertedCard("Vantor"));
    icon()->SetActive(c.iconBefore);
    GameObject* before = curChar();
    Forget();
    // Called twice so that a refused first call cannot quietly change the state and let the second
    // one act. The inner parentheses are needed because a call binds tighter than ->*.
    for (int i = 0; i < 2; ++i) (belt()->*c.op)();
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(triggers.empty());
    EXPECT_FALSE(Shook());
    EXPECT_EQ(icon()->activeSelf(), c.iconBefore);
    EXPECT_TRUE(card);
    EXPECT_EQ(curChar(), before);
    EXPECT_EQ(belt()->CharPos->children().size(), 1u);
  }
}

// Of the five calls, the second and fourth repeat the current state and are ignored. That leaves
// open, close, open: three kOpen sounds, one pull and two flashes. The plain human has no form to
// leave, so the close plays kOpen too.
TEST_F(VantorDriverTest, AlternatingClosesAndOpensEachSoundOnce) {
  Build(With("People", "Close"));
  belt()->OpenDriver();
  belt()->OpenDriver();
  belt()->CloseDriver();
  belt()->CloseDriver();
  belt()->OpenDriver();
  EXPECT_EQ(SoundCount(kOpen), 3);
  EXPECT_EQ(TriggersOn("BeltBody"), std::vector<std::string>{"pull"});
  EXPECT_EQ(TriggersOn("Lights"), (std::vector<std::string>{"flash", "flash"}));
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);
}

TEST_F(VantorDriverTest, DeviceClickTransformsAgainAndLeavesTheBeltOpen) {
  Build(With("Ambrel", "Open", true));
  VantorCard* card = InsertedCard("Vantor");
  Forget();
  double t0 = world.time();
  // Acts like a close with an inserted card, with the same sounds, pull and transformation, but
  // the state stays Open, so it can be repeated without opening in between.
  belt()->ZentabDriver();
  EXPECT_EQ(TakeSoundPaths(), (std::vector<std::string>{kOpen, "Audio/Card/Vantor/type1"}));
  EXPECT_TRUE(Shook());
  EXPECT_EQ(TriggerTimes("BeltBody", "pull"), std::vector<double>{t0});
  EXPECT_EQ(TriggerTimes("Lights", "henshin"), std::vector<double>{t0});
  EXPECT_EQ(TriggersOn("Canvas/RedHolder/Red"), std::vector<std::string>{"InsertRed2"});
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);
  world.Step(3.0);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/wait"), 0) << "the reading wait was stopped";

  // The same card again: the transformation restarts from its beginning.
  ASSERT_EQ(belt()->curCard.get(), card);
  double t1 = world.time();
  belt()->ZentabDriver();
  // Both times are listed because the triggers were not cleared, while TakeSoundPaths emptied the
  // sound record earlier; that is why the next check expects t1 alone.
  EXPECT_EQ(TriggerTimes("Lights", "henshin"), (std::vector<double>{t0, t1}));
  EXPECT_EQ(SoundTimes("Audio/Card/Vantor/type1"), std::vector<double>{t1});
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);

  // And the belt can still be closed normally afterwards.
  belt()->CloseDriver();
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Close);
}

TEST_F(VantorDriverTest, DeviceClickWithoutACardOnlyPullsTheBelt) {
  Build(With("Ambrel", "Open", true));
  belt()->ZentabDriver();
  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{kOpen});
  EXPECT_TRUE(Shook());
  EXPECT_EQ(TriggersOn("BeltBody"), std::vector<std::string>{"pull"});
  EXPECT_TRUE(TriggersOn("Lights").empty());
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Open);
  // Still one character: although Ambrel is a form that a close could release, the device click
  // starts no release.
  EXPECT_EQ(belt()->CharPos->children().size(), 1u);
}

TEST_F(VantorDriverTest, FlyCurCardDestroysTheCardQuietlyAndIsYellowFollowsItsType) {
  const std::pair<const char*, bool> types[] = {
      {"ORVEKRIDE", false},       {"ATTACKRIDE", false},    {"FORMRIDE", false},
      {"FINAL_ATTACKRIDE", true}, {"FINAL_FORMRIDE", true}, {"FINAL_ORVEK_ATTACK_FORMRIDE", true},
  };
  Build();
  EXPECT_FALSE(belt()->isYellow());
  belt()->FlyCurCard();  // no card: nothing to do
  for (auto [type, yellow] : types) {
    SCOPED_TRACE(type);
    AddCard(type, {{"cardType", type}});
    // Creating the card makes it the current one, which isYellow and FlyCurCard act on.
    Ref<VantorCard> card(NewCard(type));
    EXPECT_EQ(belt()->isYellow(), yellow);
    Forget();
    belt()->FlyCurCard();
    EXPECT_FALSE(card);
    EXPECT_TRUE(sounds.empty());
    // With the card gone the answer falls back to false, even after a yellow type.
    EXPECT_FALSE(belt()->isYellow());
  }
}

// ---------------------------------------------------------------- the release

TEST_F(VantorDriverTest, ReleaseFromAPlainFormDissolvesIntoANewPlainCharacter) {
  Build(With("Ambrel"));
  Ref<GameObject> old(curChar());
  SpriteRenderer* oldSr = SpriteOf(old.get());
  // A character whose extra parts are out: the release puts them away and its sprite back.
  GameObject* cape = world.CreateObject("Cape", old.get());
  // The cape stands for a part that is out; the release must switch it off and enable the sprite
  // again, or the dissolve would run on a hidden sprite.
  old->GetComponent<Character>()->SetActiveBeforeFlash = {Ref<GameObject>(cape)};
  oldSr->SetEnabled(false);
  oldSr->material.pixelateFade = 0.2f;  // the dissolve starts from where it is
  double t0 = world.time();

  belt()->CloseDriver();

  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{kRelease});
  EXPECT_TRUE(button->activeSelf());
  EXPECT_FALSE(beltView->activeSelf());
  Ref<GameObject> fresh(OtherCharacter(old.get()));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->parent(), belt()->CharPos.get());
  EXPECT_EQ(fresh->templatePath(), "Prefabs/Character/People");
  EXPECT_EQ(fresh->name(), belt()->gameObject()->name()) << "named after the belt controller's object";
  SpriteRenderer* freshSr = SpriteOf(fresh.get());
  EXPECT_FALSE(freshSr->enabled());
  // For pixelateFade, 1 is fully dissolved and 0 is intact. The new character starts at 1 and
  // unseen, then runs down to 0 after the swap.
  EXPECT_FLOAT_EQ(freshSr->material.pixelateFade, 1);
  // Puts the old character behind the new one, which keeps the default order of 0.
  EXPECT_EQ(oldSr->sortingOrder, -1);
  EXPECT_TRUE(oldSr->enabled());
  EXPECT_FALSE(cape->activeSelf());
  EXPECT_EQ(curChar(), old.get());

  // Negative means not seen yet. The loop fills in the first frame at which each event holds, so
  // the two halves, 0.5 s each, can be timed separately.
  double swapAt = -1, intactAt = -1;
  float lastOld = oldSr->material.pixelateFade;
  bool oldMidway = false;
  while (world.time() < t0 + 1.3) {
    world.Frame();
    double t = world.time();
    if (old) {
      float v = oldSr->material.pixelateFade;
      EXPECT_GE(v, lastOld - 1e-6f);
      lastOld = v;
      // Half a frame either side picks the frame nearest to 0.25 s. The bounds prove the fade has
      // left its 0.2 start but is not finished, so a jump straight to the end would fail.
      if (std::abs(t - (t0 + 0.25)) < 0.5 / 60) oldMidway = v > 0.25f && v < 0.99f;
      EXPECT_FALSE(freshSr->enabled()) << "shown only when the old one is gone, t=" << t - t0;
      EXPECT_EQ(curChar(), old.get());
    } else if (swapAt < 0) {
      swapAt = t;
      EXPECT_TRUE(freshSr->enabled());
      EXPECT_EQ(curChar(), fresh.get());
    }
    if (swapAt >= 0 && intactAt < 0 && freshSr->material.pixelateFade <= 1e-6f) intactAt = t;
  }
  EXPECT_TRUE(oldMidway);
  // This is the last value read while the old character existed, one frame before its removal, so
  // it may fall slightly short of 1.
  EXPECT_NEAR(lastOld, 1, 0.02) << "the old character dissolved all the way";
  EXPECT_NEAR(swapAt, t0 + 0.5, kFrame);
  EXPECT_NEAR(intactAt, t0 + 1.0, kFrame);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(curChar(), fresh.get());
  EXPECT_EQ(belt()->CharPos->children().size(), 1u);
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Close);
}

TEST_F(VantorDriverTest, ReleaseTemplateDependsOnTheFormLeft) {
  struct Case {
    const char* form;
    const char* tmpl;
  };
  const Case cases[] = {
      {"Ambrel", "Prefabs/Character/People"},
      {"TorrakHyper", "Prefabs/Character/People"},
      {"VantorK", "Prefabs/Character/Vantor"},
      {"VantorKSuper", "Prefabs/Character/Vantor"},
  };
  Build(With("Ambrel"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // The release chooses its template by the character's name, so renaming the current one is
    // enough to stand in for each form.
    curChar()->SetName(c.form);
    // The previous case left the belt closed, and a close in that state would be ignored.
    belt()->vantorDriverSState = VantorDriverSState::Open;
    GameObject* old = curChar();
    belt()->CloseDriver();
    EXPECT_EQ(SoundCount(kRelease), 1);
    GameObject* fresh = OtherCharacter(old);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->templatePath(), c.tmpl);
    // Longer than the whole second a release takes, so the old character is gone before the next
    // case renames the current one.
    world.Step(1.2);
    EXPECT_EQ(curChar(), fresh);
    EXPECT_EQ(belt()->CharPos->children().size(), 1u);
    Forget();
  }
}

// No replacement is created here: the same object stays current, gets the "back" trigger, and its
// sprite order and fade are left alone.
TEST_F(VantorDriverTest, ReleaseFromTheHeroFormsOnlyPlaysItsOwnWayBack) {
  for (const char* form : {"Vantor", "VantorVe"}) {
    SCOPED_TRACE(form);
    world.Clear();
    Build(With(form));
    Ref<GameObject> hero(curChar());
    belt()->CloseDriver();
    EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{kRelease});
    EXPECT_TRUE(button->activeSelf());
    EXPECT_FALSE(beltView->activeSelf());
    EXPECT_EQ(TriggersOn("Belt/CharPos/" + std::string(form)), std::vector<std::string>{"back"});
    world.Step(1.2);
    EXPECT_TRUE(hero);
    EXPECT_EQ(curChar(), hero.get());
    EXPECT_EQ(belt()->CharPos->children().size(), 1u);
    EXPECT_EQ(SpriteOf(hero.get())->sortingOrder, 0);
    EXPECT_FLOAT_EQ(SpriteOf(hero.get())->material.pixelateFade, 0);
  }
}

TEST_F(VantorDriverTest, ReleaseEndsOnWhateverIsCurrentWhenTheDissolveEnds) {
  Build(With("Ambrel"));
  Ref<GameObject> old(curChar());
  belt()->CloseDriver();
  Ref<GameObject> fresh(OtherCharacter(old.get()));
  world.Step(0.25);
  // Swapped in halfway through the 0.5 s dissolve. At the end the release looks up curChar again
  // instead of remembering the character it began with, so this one is destroyed and the old one
  // remains.
  Ref<GameObject> other(vt::Instantiate("Prefabs/Character/Vantor", &belt()->CharPos->transform()));
  belt()->curChar = other;
  world.Step(0.4);
  EXPECT_FALSE(other) << "the character current at the end is the one removed";
  EXPECT_TRUE(old);
  EXPECT_EQ(curChar(), fresh.get());
}

TEST_F(VantorDriverTest, ReleaseStillHandsOverWhenTheOldCharacterGoesMidway) {
  Build(With("Ambrel"));
  Ref<GameObject> old(curChar());
  double t0 = world.time();
  belt()->CloseDriver();
  Ref<GameObject> fresh(OtherCharacter(old.get()));
  world.Step(0.25);
  old->GetComponent<Character>()->DestroySelf();  // its own animation removed it
  // One frame beyond the 0.5 s mark, so the handover has run even though the character being
  // dissolved no longer exists.
  world.Step(0.25 + kFrame);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(curChar(), fresh.get());
  EXPECT_TRUE(SpriteOf(fresh.get())->enabled());
  // Steps only what is left until one frame after the full second, when the new character must be
  // intact.
  world.Step(t0 + 1.0 + kFrame - world.time());
  EXPECT_FLOAT_EQ(SpriteOf(fresh.get())->material.pixelateFade, 0);
}

TEST_F(VantorDriverTest, AQuickSecondReleaseEndsWithOneShownCharacter) {
  Build(With("Ambrel"));
  belt()->CloseDriver();
  world.Step(0.2);
  // Needed between the two closes, since a second close from the closed state would do nothing.
  belt()->OpenDriver();
  belt()->CloseDriver();  // the old form is still current: a second release
  EXPECT_EQ(SoundCount(kRelease), 2);
  // Enough for both overlapping releases, begun 0.2 s apart, to finish; each made its own new
  // character, and only one may remain.
  world.Step(1.5);
  ASSERT_EQ(belt()->CharPos->children().size(), 1u);
  GameObject* last = belt()->CharPos->children()[0];
  EXPECT_EQ(curChar(), last);
  EXPECT_TRUE(SpriteOf(last)->enabled());
  EXPECT_FLOAT_EQ(SpriteOf(last)->material.pixelateFade, 0);
}

TEST_F(VantorDriverTest, AReleasedCharacterCountsAsThePlainHumanWhenTheBeltIsNamedSo) {
  Build(With("Ambrel"));
  // Must come before the close, because the new character takes its name from this object at the
  // moment of the release.
  belt()->gameObject()->SetName("People");  // as the toy's scene names it
  belt()->CloseDriver();
  world.Step(1.2);
  ASSERT_EQ(curChar()->name(), "People");
  Forget();
  belt()->OpenDriver();
  belt()->CloseDriver();
  // The open and the close each play kOpen. A kRelease here would mean the character was not
  // recognised by name and was released a second time.
  EXPECT_EQ(TakeSoundPaths(), (std::vector<std::string>{kOpen, kOpen}));
  EXPECT_EQ(belt()->CharPos->children().size(), 1u);
}

// ---------------------------------------------------------------- the put-on button

TEST_F(VantorDriverTest, PressingThePutOnButtonShowsTheBeltAndHidesItself) {
  Build(With("Ambrel"));
  belt()->CloseDriver();  // a release: belt off, button back
  world.Step(1.2);
  ASSERT_TRUE(button->activeSelf());
  Forget();
  button->GetComponent<SetBelt>()->OnPointerClick(vt::PointerEventData{});
  EXPECT_TRUE(beltView->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{"Audio/VantorDriver/set"});
  // Putting the belt on does not open it; the state stays as the release left it, ready for
  // OpenDriver.
  EXPECT_EQ(belt()->vantorDriverSState, VantorDriverSState::Close);
  EXPECT_TRUE(triggers.empty());
}

}  // namespace
}  // namespace vantor
