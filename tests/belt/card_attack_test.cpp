// The card's attack effects: the attack modes, clones, invisibility, the extra
// part, the metal skin, the hyper mode, after-image waves and the clock-up
// mode with its taps, each against the plain human form as well.
#include "belt/vantor_card.h"

#include <algorithm>
#include <map>

#include "belt/after_images.h"
#include "belt/card_fixture.h"
#include "platform/input/pointer_input.h"
#include "platform/render/post_volume.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;
using testing::kFrame;

// Runs the attack card's effect methods in a stepped world and checks what they leave in sprites,
// sounds, triggers and copies. Build sets up the belt, character, volume and card and then empties
// the records; a test notes the world time, calls an effect and steps to moments around each
// expected change. The world's observer fills the lists of made and gone objects, which the
// helpers turn into wave times and end positions. Tests that build more than once clear the world
// before each Build.
constexpr const char* kClock = "Prefabs/Character/Clock";

// One creation as the observer saw it. The template path tells clones from after-images; the
// parent is a plain pointer, fit for comparing but not for following once that object may be gone.
struct Made {
  double t;
  std::string templatePath;
  GameObject* parent;
};
// Name and position are copied out while the object still exists, because a test reads them long
// after its destruction.
struct Gone {
  double t;
  std::string name;
  float x;  // world x at the moment it went
};

class CardAttackTest : public testing::CardFixture {
 protected:
  // Registers the sounds, templates and card before a belt exists. The observer is set once here
  // and has to outlast world.Clear(), since tests that rebuild the world still read both lists
  // afterwards.
  void SetUp() override {
    AddSound("Audio/HyperClockUp", 1.0);
    AddSound("Audio/HyperClockOver", 1.0);
    for (int i = 1; i <= 6; ++i) AddSound("Audio/ClockUp/c" + std::to_string(i), 0.2);
    // The clone template starts transparent and fully pixelated, so the alpha of 1 and
    // pixelateFade of 0 read half a second later can only come from the effect's fade.
    AddText("Prefabs/Character/Fs",
            R"({"name": "Fs", "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 0],
                                               "material": {"pixelateFade": 1}}]})");
    AddText("Prefabs/Character/Clock",
            R"({"name": "Clock", "components": [{"type": "SpriteRenderer", "color": [0.5, 0.9, 1, 0.6]}]})");
    AddCard("Atk", {{"cardType", "ATTACKRIDE"}});
    world.observer.onCreate = [this](GameObject* o, const std::string& tp) {
      made.push_back({world.time(), tp, o->parent()});
    };
    world.observer.onDestroy = [this](GameObject* o) {
      gone.push_back({world.time(), o->name(), o->transform().position().x});
    };
  }
  // The callbacks write to members of this class, which are destroyed before those of the base
  // fixture. Dropping them here keeps later object destruction from writing to lists that no
  // longer exist.
  void TearDown() override { world.observer = {}; }

  // The belt with `character` on screen at world (1, 0) in a parent scaled 2,
  // its eye and light animators, a post-processing volume and the camera
  // service, and an attack card.
  VantorCard* Build(const std::string& character) {
    BuildBelt({.character = character});
    GameObject* pos = belt()->CharPos.get();
    pos->transform().SetLocalPosition({1, 0, 0});
    // The scale makes local and world distances differ: a clone moved 4 local units under a factor
    // of 2 would land 8 world units out, and the checks for 4 would fail.
    pos->transform().SetLocalScale({2, 2, 1});
    GameObject* ch = curChar();
    ch->GetComponent<SpriteRenderer>()->sprite = "Image/Character/" + character + "/" + character;
    Character* c = ch->GetComponent<Character>();
    c->eyeAnimator = Ref<Animator>(world.CreateObject("Eye", ch)->AddComponent<Animator>());
    c->lightAnimator = Ref<Animator>(world.CreateObject("Light", ch)->AddComponent<Animator>());
    volume = world.CreateObject("Volume")->AddComponent<PostVolume>();
    belt()->volume = Ref<PostVolume>(volume);
    shake = world.Find("Main Camera")->AddComponent<CameraShake>();
    VantorCard* card = NewCard("Atk");
    // Drops what the building itself recorded, so a test's counts start from zero at its first
    // effect.
    Forget();
    return card;
  }
  // Empties the four records only. Objects, running effects and the clock carry on, so something
  // started earlier can still add entries afterwards.
  void Forget() {
    sounds.clear();
    triggers.clear();
    made.clear();
    gone.clear();
  }
  SpriteRenderer* SpriteOf(GameObject* o) const { return o ? o->GetComponent<SpriteRenderer>() : nullptr; }
  // A destroyed child can still be listed under its parent, so it is skipped and the count covers
  // live children only.
  int ChildrenNamed(GameObject* parent, const std::string& name) const {
    int n = 0;
    for (GameObject* c : parent->children())
      if (!c->destroyed() && c->name() == name) ++n;
    return n;
  }
  // Copies of `templatePath` made, grouped by the moment they were made.
  std::map<double, int> Waves(const std::string& templatePath) const {
    // The exact time is the key. Copies made in one go share one world time and form one wave, and
    // the map's ordering returns the waves from first to last. Two waves made at the same moment
    // would merge into one entry of 16.
    std::map<double, int> out;
    for (const Made& m : made)
      if (m.templatePath == templatePath) ++out[m.t];
    return out;
  }
  // Keeps the order of destruction, which lets the wave tests find copy i of wave w at index w * 8
  // + i.
  std::vector<Gone> GoneNamed(const std::string& name) const {
    std::vector<Gone> out;
    for (const Gone& g : gone)
      if (g.name == name) out.push_back(g);
    return out;
  }
  // A press anywhere away from the scene's objects, released a frame later.
  void Tap() {
    // Each tap moves the clock on by two frames, one after the press and one after the release, so
    // timed checks that follow must allow for them.
    auto& input = vt::PointerInput::Get();
    input.PointerDown({100, 1800});
    world.Frame();
    input.PointerUp({100, 1800});
    world.Frame();
  }
  // Searching backwards from position 0 matches the folder only at the start of the path. The
  // folder takes 14 characters, so "Audio/ClockUp/c3" comes back as "c3".
  std::vector<std::string> ClockUpHits() const {
    std::vector<std::string> out;
    for (auto& s : sounds)
      if (s.path.rfind("Audio/ClockUp/", 0) == 0) out.push_back(s.path.substr(14));
    return out;
  }

  // Both components belong to the world. Build sets these pointers, and after world.Clear() they
  // must not be used until the next Build.
  PostVolume* volume = nullptr;
  CameraShake* shake = nullptr;
  std::vector<Made> made;
  std::vector<Gone> gone;
};

// ---------------------------------------------------------------- attack modes and the plain form

TEST_F(CardAttackTest, AttackModesAreRecordedWhoeverIsOnScreen) {
  struct Case {
    const char* method;
    VantorState state;
  };
  const Case cases[] = {
      {"SetSlash", VantorState::Slash}, {"SetBlast", VantorState::Blast}, {"SetFs", VantorState::Fs},
      {"SetYs", VantorState::Ys},       {"SetNone", VantorState::None},
  };
  for (const char* who : {"People", "Vantor"}) {
    world.Clear();
    VantorCard* card = Build(who);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(who) + " " + c.method);
      // Start from a mode that none of the cases leaves behind twice in a row.
      belt()->vantorState = c.state == VantorState::Blast ? VantorState::Slash : VantorState::Blast;
      // Going through the registry by name also fails the test when the method is not bound, which
      // a direct call would not notice.
      ASSERT_TRUE(Registry::Call(*card, c.method));
      EXPECT_EQ(belt()->vantorState, c.state);
    }
  }
}

// What a visual effect could have changed on screen.
struct Look {
  size_t made;
  float alpha;
  float pixelate;
  float metal;
  size_t sounds;
  size_t triggers;
  bool canAttack;
  float contrast;
  // Floats are compared exactly on purpose: a field that no effect touched keeps the very same
  // value, so even a tiny change counts as a difference.
  bool operator==(const Look&) const = default;
};

// The second form is the control. Unless the same snapshot changes on "Torrak", an unchanged one
// on "People" would prove nothing, because it might be looking at the wrong values.
TEST_F(CardAttackTest, VisualEffectsLeaveThePlainFormAlone) {
  const char* methods[] = {"SetFs", "SetYs", "SetMetal", "HyperClockUp", "SetMach", "SetClockup"};
  for (const char* m : methods) {
    for (const char* who : {"People", "Torrak"}) {
      SCOPED_TRACE(std::string(m) + " on " + who);
      world.Clear();
      VantorCard* card = Build(who);
      SpriteRenderer* sr = SpriteOf(curChar());
      auto look = [&] {
        return Look{made.size(),   sr->color.a,     sr->material.pixelateFade, sr->material.metalFade,
                    sounds.size(), triggers.size(), card->canAttack,           volume->contrast};
      };
      const Look before = look();
      ASSERT_TRUE(Registry::Call(*card, m));
      // At 0.8 s the first dash wave (0.3 s) and the first clock-up wave (0.7 s) are out, and the
      // metal skin, which starts to fade only after 1.23 s, is still fully on.
      world.Step(0.8);  // every effect is under way by then
      if (std::string(who) == "People")
        EXPECT_EQ(look(), before);
      else
        EXPECT_FALSE(look() == before);
    }
  }
}

// ---------------------------------------------------------------- clones

TEST_F(CardAttackTest, ClonesStepOutFourUnitsEachSideAndDissolveOnTheNextCall) {
  VantorCard* card = Build("Vantor");
  GameObject* ch = curChar();
  const float x0 = ch->transform().position().x;  // 1
  double t0 = world.time();
  card->SetFs();
  ASSERT_TRUE(card->isFs);
  // Held as references rather than plain pointers, so the checks after the dissolve can see them
  // turn empty when the objects go.
  Ref<GameObject> a = card->fs1, b = card->fs2;
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  for (GameObject* c : {a.get(), b.get()}) {
    EXPECT_EQ(c->parent(), ch);
    EXPECT_EQ(SpriteOf(c)->sprite, SpriteOf(ch)->sprite);
    EXPECT_FLOAT_EQ(c->transform().position().x, x0);
  }
  // Equality with t0 means both triggers fire inside the call itself, not on a later frame.
  EXPECT_EQ(TriggerTimes(ch->Path() + "/Eye", "eye"), std::vector<double>{t0});
  EXPECT_EQ(TriggerTimes(ch->Path() + "/Light", "light"), std::vector<double>{t0});

  // Halfway through the half-second slide only bounds are checked, so the test does not depend on
  // the exact easing curve.
  StepTo(t0 + 0.25);
  EXPECT_LT(a->transform().position().x, x0);
  EXPECT_GT(a->transform().position().x, x0 - 4);
  EXPECT_GT(SpriteOf(b.get())->color.a, 0);
  EXPECT_LT(SpriteOf(b.get())->color.a, 1);
  StepTo(t0 + 0.5);
  EXPECT_NEAR(a->transform().position().x, x0 - 4, 1e-4);  // world units, whatever the parent's scale
  EXPECT_NEAR(b->transform().position().x, x0 + 4, 1e-4);
  for (GameObject* c : {a.get(), b.get()}) {
    EXPECT_NEAR(SpriteOf(c)->color.a, 1, 1e-5);
    EXPECT_NEAR(SpriteOf(c)->material.pixelateFade, 0, 1e-5);
  }

  world.Step(0.5);
  double t1 = world.time();
  card->SetFs();
  EXPECT_FALSE(card->isFs);
  StepTo(t1 + 0.25);
  ASSERT_TRUE(a && b);
  EXPECT_LT(SpriteOf(a.get())->color.a, 1);
  EXPECT_GT(SpriteOf(a.get())->material.pixelateFade, 0);
  // The dissolve takes 0.5 s, so at 0.6 s both objects must be destroyed and not merely invisible.
  StepTo(t1 + 0.6);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  auto clones = GoneNamed("Fs");
  ASSERT_EQ(clones.size(), 2u);
  for (const Gone& g : clones) EXPECT_NEAR(g.t, t1 + 0.5, kFrame);

  card->SetFs();  // a third call brings new clones out
  EXPECT_TRUE(card->isFs);
  EXPECT_EQ(ChildrenNamed(ch, "Fs"), 2);
}

// Covers a flag that has outlived what it stands for: isFs is still true, but the clones were
// destroyed together with their parent. The next call has to bring out new ones instead of
// dissolving clones that no longer exist.
TEST_F(CardAttackTest, ClonesThatWentWithTheirCharacterCountAsTakenIn) {
  VantorCard* card = Build("Vantor");
  card->SetFs();
  world.Step(0.6);
  // A swap: the old character goes with its clones, a new one takes the screen.
  GameObject* next = world.CreateObject("Ambrel", belt()->CharPos.get());
  // A different picture from the old character's, so the check on the new clones shows that they
  // copy whoever is current now.
  next->AddComponent<SpriteRenderer>()->sprite = "Image/Character/Ambrel/Ambrel";
  Destroy(curChar());
  belt()->curChar = Ref<GameObject>(next);
  world.Frame();
  ASSERT_TRUE(card->isFs);
  ASSERT_FALSE(card->fs1);

  card->SetFs();
  EXPECT_TRUE(card->isFs);
  ASSERT_TRUE(card->fs1 && card->fs2);
  EXPECT_EQ(card->fs1->parent(), next);
  EXPECT_EQ(SpriteOf(card->fs2.get())->sprite, "Image/Character/Ambrel/Ambrel");
  world.Step(0.6);
  EXPECT_NEAR(card->fs2->transform().position().x, next->transform().position().x + 4, 1e-4);
}

// ---------------------------------------------------------------- invisibility

TEST_F(CardAttackTest, InvisibilityHidesTheExtrasFadesOutAndComesBackWithThem) {
  VantorCard* card = Build("Vantor");
  GameObject* ch = curChar();
  GameObject* extra = world.CreateObject("Extra", ch);
  // Objects in this list are switched off before the fade begins and switched on again after the
  // character has come back.
  ch->GetComponent<Character>()->SetActiveBeforeFlash.push_back(Ref<GameObject>(extra));
  SpriteRenderer* sr = SpriteOf(ch);

  double t0 = world.time();
  card->SetYs();
  // Checked before a frame has run: the extras vanish inside the call, while the character's own
  // sprite takes half a second to fade.
  EXPECT_FALSE(extra->activeSelf());
  StepTo(t0 + 0.25);
  EXPECT_GT(sr->color.a, 0);
  StepTo(t0 + 0.5);
  EXPECT_EQ(sr->color.a, 0);
  EXPECT_NEAR(sr->material.pixelateFade, 1, 1e-5);

  world.Step(1.0);
  double t1 = world.time();
  card->SetYs();
  // Going frame by frame finds the first frame on which the extra is active. Sampling at a few
  // fixed times would not show that it appeared as early as the fade's end and no earlier.
  double shownAt = -1;
  while (world.time() < t1 + 1.0) {
    world.Frame();
    if (extra->activeSelf() && shownAt < 0) shownAt = world.time();
  }
  EXPECT_NEAR(shownAt, t1 + 0.5, kFrame);  // only once the fade has ended
  EXPECT_NEAR(sr->color.a, 1, 1e-5);
  EXPECT_NEAR(sr->material.pixelateFade, 0, 1e-5);
}

// ---------------------------------------------------------------- the extra part

TEST_F(CardAttackTest, TheExtraPartShowsOnlyOnTheRiderTwoForms) {
  struct Case {
    const char* who;
    bool shows;
  };
  // The last row shows that the match is case-sensitive: "corvane" in lower case does not count as
  // one of the forms.
  const Case cases[] = {{"Corvane", true},        {"Corvaneflame", true}, {"Corvanestorm", true},
                        {"CorvaneTrinity", true}, {"Vantor", false},      {"corvane", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    world.Clear();
    VantorCard* card = Build(c.who);
    // Nothing but its name and its place under the character links this object to the card, so the
    // effect has to find it that way.
    GameObject* part = world.CreateObject("aacorvane", curChar());
    part->SetActive(false);
    ASSERT_TRUE(Registry::Call(*card, "SetAacorvane"));  // by name, as scene data binds it
    EXPECT_EQ(part->activeSelf(), c.shows);
  }
}

// Two effects meet in one list. SetAacorvane adds the part to SetActiveBeforeFlash, so SetYs hides
// it at once and brings it back after the half-second fade; the 0.6 s steps leave time for each
// fade to end.
TEST_F(CardAttackTest, TheShownPartGoesAndComesWithTheInvisibleCharacter) {
  VantorCard* card = Build("Corvane");
  GameObject* part = world.CreateObject("aacorvane", curChar());
  part->SetActive(false);
  card->SetAacorvane();
  card->SetAacorvane();  // listed once, however often it is shown
  EXPECT_EQ(curChar()->GetComponent<Character>()->SetActiveBeforeFlash.size(), 1u);
  card->SetYs();
  EXPECT_FALSE(part->activeSelf());
  world.Step(0.6);
  card->SetYs();
  world.Step(0.6);
  EXPECT_TRUE(part->activeSelf());
}

// ---------------------------------------------------------------- metal skin

TEST_F(CardAttackTest, MetalSkinRisesHoldsAndFadesInOneAndAHalfSeconds) {
  VantorCard* card = Build("Vantor");
  SpriteRenderer* sr = SpriteOf(curChar());
  double t0 = world.time();
  card->SetMetal();
  struct Sample {
    double at;
    float lo, hi;
  };
  // Each row is a time and the range allowed then. The rise is under way at 0.1 s, the skin is
  // full at 0.27 s and still full at 1.23 s, the fade is running at 1.4 s, and nothing is left at
  // 1.52 s. Testing slightly inside or outside each turning point leaves room for a frame of
  // delay.
  const Sample samples[] = {{0.1, 0.05f, 0.95f}, {0.27, 1, 1}, {1.23, 1, 1}, {1.4, 0.05f, 0.95f}, {1.52, 0, 0}};
  for (const Sample& s : samples) {
    StepTo(t0 + s.at);
    SCOPED_TRACE(s.at);
    EXPECT_GE(sr->material.metalFade, s.lo - 1e-5f);
    EXPECT_LE(sr->material.metalFade, s.hi + 1e-5f);
  }
}

// ---------------------------------------------------------------- hyper mode

TEST_F(CardAttackTest, HyperModeEndsSixteenSecondsLaterOnWhoeverIsCurrent) {
  VantorCard* card = Build("TorrakHyper");
  // The path is kept as text so that triggers can still be looked up under the first character
  // after the belt has moved on to another.
  std::string hyper = curChar()->Path();
  double t0 = world.time();
  card->HyperClockUp();
  EXPECT_EQ(TriggerTimes(hyper, "hyperclockup"), std::vector<double>{t0});
  EXPECT_EQ(SoundTimes("Audio/HyperClockUp"), std::vector<double>{t0});
  world.Step(5);
  GameObject* next = world.CreateObject("Torrak", belt()->CharPos.get());
  next->AddComponent<Animator>();
  // The first character stays in the world, so an ending trigger wrongly sent to it would still be
  // recorded and caught by the last check.
  belt()->curChar = Ref<GameObject>(next);
  // 5 s and 12 s reach 17 s after the start, one second past the expected end, so a second ending
  // sound in that time would show up too.
  world.Step(12);
  auto over = SoundTimes("Audio/HyperClockOver");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_NEAR(over[0], t0 + 16, kFrame);
  EXPECT_EQ(TriggerTimes(next->Path(), "hyperclockover"), over);
  EXPECT_TRUE(TriggerTimes(hyper, "hyperclockover").empty());
}

// ---------------------------------------------------------------- after-images

TEST_F(CardAttackTest, MachSendsTwoWavesLeftThenRight) {
  VantorCard* card = Build("Vantor");
  const float x0 = curChar()->transform().position().x;
  double t0 = world.time();
  card->SetMach();
  // The last copy leaves at about 0.7 + 7 * 0.02 + 0.25 = 1.09 s, so by now both waves are
  // completely gone.
  world.Step(1.5);
  auto waves = Waves(kClock);
  ASSERT_EQ(waves.size(), 2u);
  std::vector<double> at;
  for (auto& [t, n] : waves) {
    at.push_back(t);
    EXPECT_EQ(n, 8);
  }
  EXPECT_NEAR(at[0], t0 + 0.3, kFrame);
  EXPECT_NEAR(at[1], t0 + 0.7, kFrame);
  for (const Made& m : made) EXPECT_EQ(m.parent, curChar());
  // Each copy ends 2, 4, ... 16 units out, 0.02 s after the one before, and goes when it has faded.
  auto copies = GoneNamed("Clock");
  ASSERT_EQ(copies.size(), 16u);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 8; ++i) {
      // The index relies on the first wave ending before the second does. Its last copy goes at
      // about 0.3 + 0.14 + 0.25 = 0.69 s, while the second wave's first goes at about 0.95 s.
      const Gone& g = copies[w * 8 + i];
      SCOPED_TRACE(::testing::Message() << "wave " << w << " copy " << i);
      float dir = w == 0 ? -1 : 1;
      // With x0 at 1, the eighth copy of the left wave ends at 1 - 2 * 8 = -15, and that of the
      // right wave at 17.
      EXPECT_NEAR(g.x, x0 + dir * 2 * (i + 1), 1e-3);
      EXPECT_NEAR(g.t, at[w] + 0.02 * i + 0.25, 2 * kFrame);
    }
  EXPECT_EQ(ChildrenNamed(curChar(), "Clock"), 0);
}

TEST_F(CardAttackTest, AWaveMakesItsCopiesAtOnceAndSendsThemOffInTurn) {
  struct Case {
    const char* what;
    int count;
    float first, extra, interval, moveTime, dir;
  };
  // The columns are count, first distance, added distance per copy, delay between copies, travel
  // time and direction. For "three to the left" the copies end 1, 1.5 and 2 units left of the
  // character and go after 0.2, 0.3 and 0.4 s.
  const Case cases[] = {
      {"none", 0, 2, 2, 0.02f, 0.15f, -1},
      {"one", 1, 3, 5, 0.1f, 0.2f, +1},
      {"three to the left", 3, 1, 0.5f, 0.1f, 0.2f, -1},
      {"the clock-up wave", 8, 2, 2, 0.02f, 0.15f, +1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing comes first because Build ends by emptying the records, which also drops the
    // destructions that the clearing itself may have reported.
    world.Clear();
    Build("Vantor");
    GameObject* ch = curChar();
    const float x0 = ch->transform().position().x;
    double t0 = world.time();
    SpawnSide(Ref<GameObject>(ch), kClock, c.count, c.first, c.extra, c.interval, c.moveTime, c.dir);
    EXPECT_EQ(ChildrenNamed(ch, "Clock"), c.count);
    world.Frame();
    // The last copy has not set off yet after one frame (where there are several).
    std::vector<GameObject*> row;
    for (GameObject* k : ch->children())
      if (k->name() == "Clock") row.push_back(k);
    // A single copy would be both front and back of the row, and the two checks below contradict
    // each other for the same object.
    if (c.count > 1) {
      EXPECT_FLOAT_EQ(row.back()->transform().position().x, x0);
      EXPECT_NE(row.front()->transform().position().x, x0);
    }
    // Waits past the last departure: for three copies 3 * 0.1 + 0.2 + 0.1 = 0.6 s, while the last
    // one goes at 0.4 s.
    world.Step(c.count * c.interval + c.moveTime + 0.1);
    auto copies = GoneNamed("Clock");
    ASSERT_EQ(copies.size(), static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(copies[i].x, x0 + c.dir * (c.first + i * c.extra), 1e-3) << i;
      EXPECT_NEAR(copies[i].t, t0 + i * c.interval + c.moveTime, kFrame) << i;
    }
    EXPECT_EQ(ChildrenNamed(ch, "Clock"), 0);
  }
}

TEST_F(CardAttackTest, AWaveForAGoneCharacterOrAMissingTemplateMakesNothing) {
  Build("Vantor");
  GameObject* ch = curChar();
  SpawnSide(Ref<GameObject>(), kClock, 8, 2, 2, 0.02f, 0.15f, 1);
  EXPECT_TRUE(made.empty());
  log.Clear();
  SpawnSide(Ref<GameObject>(ch), "Prefabs/Character/NoSuch", 8, 2, 2, 0.02f, 0.15f, 1);
  EXPECT_TRUE(made.empty());
  // One message for the whole wave, not one for each of the eight copies asked for.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains("Prefabs/Character/NoSuch"));
}

// ---------------------------------------------------------------- clock-up

TEST_F(CardAttackTest, ClockUpTapsCycleSixHitsUnderHighContrastForTwelvePointSevenFiveSeconds) {
  VantorCard* card = Build("Vantor");
  const float x0 = curChar()->transform().position().x;
  double t0 = world.time();
  card->SetClockup();
  EXPECT_TRUE(card->canAttack);
  StepTo(t0 + 0.1);
  EXPECT_GT(volume->contrast, 0);
  EXPECT_LT(volume->contrast, 60);
  StepTo(t0 + 0.27);
  EXPECT_FLOAT_EQ(volume->contrast, 60);

  // Seven taps, one more than there are hit sounds, so the last must start again at c1.
  for (int i = 0; i < 7; ++i) {
    // Values that no hit sets, written before each tap, so every single tap has to set both shake
    // fields anew rather than leave the previous ones standing.
    shake->shakeAmount = shake->shakeDuration = -1;
    Tap();
    EXPECT_EQ(shake->shakeAmount, 0.1f);
    EXPECT_EQ(shake->shakeDuration, 0.05f);
  }
  EXPECT_EQ(ClockUpHits(), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6", "c1"}));

  // Five waves, alternating, the last one on the left.
  StepTo(t0 + 5);
  auto waves = Waves(kClock);
  ASSERT_EQ(waves.size(), 5u);
  // Seconds from the call to each wave. The gaps differ (1.0, 0.8, 0.8 and 0.6 s), so a fixed
  // repeat interval would not pass.
  const double at[] = {0.7, 1.7, 2.5, 3.3, 3.9};
  int w = 0;
  for (auto& [t, n] : waves) {
    EXPECT_NEAR(t, t0 + at[w], kFrame) << w;
    EXPECT_EQ(n, 8);
    ++w;
  }
  auto copies = GoneNamed("Clock");
  ASSERT_EQ(copies.size(), 40u);
  for (int k = 0; k < 5; ++k) {
    float dir = k % 2 == 0 ? -1 : 1;
    // Index k * 8 + 7 is the farthest copy of wave k, which ends 2 + 7 * 2 = 16 units out. Even
    // waves go left and odd ones right, so the fifth ends on the left.
    EXPECT_NEAR(copies[k * 8 + 7].x, x0 + dir * 16, 1e-3) << k;
  }

  double endedAt = -1;
  // Runs past both the end of the taps at 12.75 s and the contrast's quarter-second return, so the
  // two can be checked after the loop.
  while (world.time() < t0 + 13.5) {
    world.Frame();
    if (!card->canAttack && endedAt < 0) endedAt = world.time();
  }
  EXPECT_NEAR(endedAt, t0 + 12.75, kFrame);
  EXPECT_FLOAT_EQ(volume->contrast, 0);
  sounds.clear();
  Tap();
  EXPECT_TRUE(ClockUpHits().empty());
}

// The fall starts when the taps stop at 12.75 s and lasts until 13 s. The samples lie just before
// it, about halfway down, and just after it.
TEST_F(CardAttackTest, ContrastComesBackDownInAQuarterSecondAfterTheTapsStop) {
  VantorCard* card = Build("Vantor");
  double t0 = world.time();
  card->SetClockup();
  StepTo(t0 + 12.7);
  EXPECT_TRUE(card->canAttack);
  EXPECT_FLOAT_EQ(volume->contrast, 60);
  StepTo(t0 + 12.87);
  EXPECT_FALSE(card->canAttack);
  EXPECT_GT(volume->contrast, 0);
  EXPECT_LT(volume->contrast, 60);
  StepTo(t0 + 13.02);
  EXPECT_FLOAT_EQ(volume->contrast, 0);
}

TEST_F(CardAttackTest, ClockUpOnTheHyperFormStartsTheHyperModeWithoutAfterImages) {
  VantorCard* card = Build("TorrakHyper");
  double t0 = world.time();
  card->SetClockup();
  EXPECT_EQ(TriggerTimes(curChar()->Path(), "hyperclockup"), std::vector<double>{t0});
  EXPECT_EQ(SoundCount("Audio/HyperClockUp"), 1);
  world.Step(5);
  EXPECT_TRUE(made.empty());
  Tap();
  EXPECT_EQ(ClockUpHits(), std::vector<std::string>{"c1"});
  // The hyper mode ends 16 s after it starts. 5 s, the tap's two frames and these 12 s pass that
  // point by about a second.
  world.Step(12);
  EXPECT_EQ(SoundCount("Audio/HyperClockOver"), 1);
}

// Separates what lives with the card from what does not. Only one wave is out when the card is
// destroyed after a second; the other four and the contrast's fall must still come on schedule.
TEST_F(CardAttackTest, TheTapsGoWithTheCardButTheContrastRunsToItsEnd) {
  VantorCard* card = Build("Vantor");
  double t0 = world.time();
  card->SetClockup();
  world.Step(1);
  Tap();
  Destroy(card->gameObject());
  world.Frame();
  Tap();
  EXPECT_EQ(ClockUpHits(), std::vector<std::string>{"c1"});
  StepTo(t0 + 6);
  EXPECT_EQ(Waves(kClock).size(), 5u);  // the waves are not the card's either
  EXPECT_FLOAT_EQ(volume->contrast, 60);
  StepTo(t0 + 13.1);
  EXPECT_FLOAT_EQ(volume->contrast, 0);
}

// Both calls share the one canAttack flag. A second run started at 5 s would last until 17.75 s on
// its own, but the first timer still clears the flag at 12.75 s.
TEST_F(CardAttackTest, OfTwoClockUpsTheFirstTimerEndsTheTaps) {
  VantorCard* card = Build("Vantor");
  double t0 = world.time();
  card->SetClockup();
  StepTo(t0 + 5);
  card->SetClockup();
  StepTo(t0 + 12.7);
  EXPECT_TRUE(card->canAttack);
  StepTo(t0 + 12.8);
  EXPECT_FALSE(card->canAttack);
}

TEST_F(CardAttackTest, ClockUpWithoutAVolumeStillEndsTheTaps) {
  VantorCard* card = Build("Vantor");
  // Only the belt's reference is emptied. The volume object stays in the world, so the last check
  // can show that its contrast was left alone.
  belt()->volume = Ref<PostVolume>();
  log.Clear();
  double t0 = world.time();
  card->SetClockup();
  EXPECT_TRUE(log.Contains("post-processing volume"));
  StepTo(t0 + 12.7);
  EXPECT_TRUE(card->canAttack);
  StepTo(t0 + 12.8);
  EXPECT_FALSE(card->canAttack);
  EXPECT_FLOAT_EQ(volume->contrast, 0);
}

TEST_F(CardAttackTest, HitNumbersWrapAfterSix) {
  struct Case {
    int from;
    const char* plays;
    int next;
  };
  // The wrap happens on the next call, not at once: 6 plays c6 and leaves 7, then 7 plays c1 and
  // leaves 2. The row with 12 shows that a number above six starts over at c1; a remainder by six
  // would give c6 there.
  const Case cases[] = {{1, "c1", 2}, {5, "c5", 6}, {6, "c6", 7}, {7, "c1", 2}, {12, "c1", 2}};
  VantorCard* card = Build("Vantor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    sounds.clear();
    card->cuCnt = c.from;
    ASSERT_TRUE(Registry::Call(*card, "ClockupAttack"));  // by name, as scene data binds it
    EXPECT_EQ(ClockUpHits(), std::vector<std::string>{c.plays});
    EXPECT_EQ(card->cuCnt, c.next);
  }
}

// ---------------------------------------------------------------- binding

TEST_F(CardAttackTest, EffectsBoundToAfterHenshinRunAtTheSwap) {
  AddCard("Mirage",
          {{"cardType", "ATTACKRIDE"},
           {"waitTime", 0.4},
           {"AfterHenshin",
            {{{"target", ""}, {"method", "VantorCard.SetSlash"}}, {{"target", ""}, {"method", "VantorCard.SetFs"}}}}});
  Build("Vantor");
  VantorCard* card = NewCard("Mirage");
  card->FanPai();
  card->SetIsInsert();
  // Lets everything started by turning and inserting the card settle, so the times below are
  // measured from the belt's closing alone.
  world.Step(2);
  double t0 = world.time();
  belt()->CloseDriver();
  // 0.3 and 0.42 s lie on either side of the card's 0.4 s wait: the listeners must not have run at
  // the first and must have run by the second.
  StepTo(t0 + 0.3);
  EXPECT_FALSE(card->isFs);
  StepTo(t0 + 0.42);
  EXPECT_TRUE(card->isFs);
  EXPECT_EQ(belt()->vantorState, VantorState::Fs);  // the last listener's mode
  EXPECT_EQ(ChildrenNamed(curChar(), "Fs"), 2);
}

// In the window a frame lasts whatever the last one took. Through the belt's
// close, the voice timing and the dash, the two waves still set off on time
// (each of the three timed steps may land a frame off) and every copy shows on
// at least one drawn frame before it goes, however long or uneven the frames.
TEST_F(CardAttackTest, TheDashShowsItsAfterImagesWithRealTimeFrames) {
  struct Case {
    const char* what;
    std::vector<float> steps;  // frame lengths, in turn
  };
  const Case cases[] = {
      {"steady 60 per second", {1.0f / 60}},
      {"fast, 144 per second", {1.0f / 144}},
      {"uneven around 60", {0.012f, 0.021f, 0.016f, 0.019f, 0.0145f, 0.017f}},
      {"slow and uneven, as under load", {0.041f, 0.083f, 0.052f, 0.1f, 0.038f, 0.067f}},
      {"the longest frame the window counts", {0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    AddCard("Streak", {{"cardType", "ATTACKRIDE"},
                       {"soundType", "Type2"},
                       {"waitTime", 0.4},
                       {"AfterHenshin", {{{"target", ""}, {"method", "VantorCard.SetMach"}}}}});
    Build("Vantor");
    VantorCard* card = NewCard("Streak");
    card->FanPai();
    card->SetIsInsert();
    world.Step(2);
    // Build already emptied the records, but preparing the card has run for two seconds since then
    // and may have added to them.
    Forget();
    const double t0 = world.time();
    belt()->CloseDriver();
    // Copies are destroyed while the loop runs, so they are kept as references; a plain pointer
    // would be left pointing at a dead object.
    std::vector<std::pair<Ref<GameObject>, int>> shown;  // each copy seen, and on how many frames
    const float longest = *std::max_element(c.steps.begin(), c.steps.end());
    for (size_t k = 0; world.time() < t0 + 3; ++k) {
      // The frame lengths are used in turn and start over at the end of the list, so a case with
      // one entry runs at a constant rate.
      world.Frame(c.steps[k % c.steps.size()]);
      for (GameObject* o : curChar()->children()) {
        // A copy at 5 percent alpha or less does not count as seen, so a nearly invisible frame
        // cannot satisfy the check.
        if (o->destroyed() || o->name() != "Clock" || SpriteOf(o)->alpha() <= 0.05f) continue;
        Ref<GameObject> ref(o);
        auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.first == ref; });
        if (it == shown.end())
          shown.push_back({ref, 1});
        else
          ++it->second;
      }
    }
    auto waves = Waves(kClock);
    ASSERT_EQ(waves.size(), 2u);
    // Open sound, 0.6 s, the card's 0.4 s wait, then the waves 0.3 s and 0.7 s after the swap.
    const double due[] = {t0 + 1.3, t0 + 1.7};
    int w = 0;
    for (auto& [t, n] : waves) {
      // One frame of slack for each of the three timed steps: 0.05 s at a steady 60 per second,
      // and 0.3 s with frames of 0.1 s. The small extra absorbs rounding.
      EXPECT_NEAR(t, due[w], 3 * longest + 1e-4) << "wave " << w;
      EXPECT_EQ(n, 8) << "wave " << w;
      ++w;
    }
    // Two waves of eight. A copy made and destroyed without a visible frame in between would be
    // missing here, though the count of destroyed copies below would still be 16.
    EXPECT_EQ(shown.size(), 16u) << "copies seen on a drawn frame";
    EXPECT_EQ(GoneNamed("Clock").size(), 16u);
    EXPECT_EQ(ChildrenNamed(curChar(), "Clock"), 0);
  }
}

}  // namespace
}  // namespace vantor
