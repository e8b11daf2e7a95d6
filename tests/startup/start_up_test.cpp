// The start-up sequence: when a press is taken, its timeline (glow, attack
// window, six rows of after-images, the closing dissolve), what happens when
// its object or the character goes before the end, and the dial that comes
// with the rider-4 form: shown only with its form on screen, and its run ended
// cleanly when the form is swapped away.
#include "startup/start_up.h"

#include <map>

#include "belt/card_fixture.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"
#include "platform/render/post_volume.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;

constexpr const char* kClock = "Prefabs/Character/Clock";

struct Made {
  double t;
  std::string templatePath;
};
struct Gone {
  double t;
  std::string name;
  float x;
};

class StartUpTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    AddSound("Audio/StartUp", 3.0);
    AddSound("Audio/move", 0.3);
    AddSound("Audio/attack1", 0.2);
    AddText(kClock, R"({"name": "Clock", "components": [{"type": "SpriteRenderer", "color": [0.5, 0.9, 1, 0.6]}]})");
    world.observer.onCreate = [this](GameObject*, const std::string& tp) { made.push_back({world.time(), tp}); };
    world.observer.onDestroy = [this](GameObject* o) {
      gone.push_back({world.time(), o->name(), o->transform().position().x});
    };
  }
  void TearDown() override { world.observer = {}; }

  // The belt in `state` with a character at world x 1, a volume whose bloom
  // threshold rests at 1 (unless `withVolume` is false), the camera service
  // and the start-up object with its animator.
  StartUp* Build(const std::string& state, bool withVolume = true) {
    BuildBelt({.beltState = state, .character = "Vantor"});
    curChar()->transform().SetPosition({1, 0, 0});
    curChar()->GetComponent<SpriteRenderer>()->sprite = "Image/Character/Vantor/Vantor";
    if (withVolume) {
      volume = world.CreateObject("Volume")->AddComponent<PostVolume>();
      volume->bloomThreshold = 1;
      belt()->volume = Ref<PostVolume>(volume);
    }
    shake = world.Find("Main Camera")->AddComponent<CameraShake>();
    GameObject* o = world.CreateObject("StartUpButton");
    o->AddComponent<Animator>();
    StartUp* s = o->AddComponent<StartUp>();
    world.Frame();
    sounds.clear();
    triggers.clear();
    made.clear();
    gone.clear();
    t0 = world.time();
    return s;
  }
  // Runs frames until `t` seconds after the press (made right after Build).
  void StepTo(double t) { CardFixture::StepTo(t0 + t); }
  // A press at the top of the screen, away from every object, released a frame later.
  void Tap() {
    auto& input = vt::PointerInput::Get();
    input.PointerDown({100, 1800});
    world.Frame();
    input.PointerUp({100, 1800});
    world.Frame();
  }
  std::map<double, int> Rows() const {
    std::map<double, int> out;
    for (const Made& m : made)
      if (m.templatePath == kClock) ++out[m.t];
    return out;
  }
  SpriteRenderer* Sprite() const { return curChar()->GetComponent<SpriteRenderer>(); }

  // The belt closed with the volume and the camera service, and the rider-4
  // form on screen, made from a template that carries the dial, as a card's
  // transformation makes it. Returns the dial's StartUp.
  StartUp* BuildWithForm() {
    BuildBelt({.beltState = "Close"});
    volume = world.CreateObject("Volume")->AddComponent<PostVolume>();
    volume->bloomThreshold = 1;
    belt()->volume = Ref<PostVolume>(volume);
    shake = world.Find("Main Camera")->AddComponent<CameraShake>();
    AddText("Prefabs/Character/Sorin", R"({"name": "Sorin", "components": [
      {"type": "SpriteRenderer", "sprite": "Image/Character/Sorin/Sorin"}, {"type": "Animator"},
      {"type": "Character", "flashTime": -1}],
     "children": [{"name": "StartUp", "position": [-2, 1.5], "components": [
      {"type": "SpriteRenderer", "sprite": "Image/UI/StartUp"}, {"type": "CircleCollider2D", "radius": 0.9},
      {"type": "StartUp"}, {"type": "Animator"}]}]})");
    AddText("Prefabs/Character/People", R"({"name": "People", "components": [
      {"type": "SpriteRenderer", "sprite": "Image/Character/People/People"}, {"type": "Animator"},
      {"type": "Character", "flashTime": -1}]})");
    vt::SceneIO::ClearCache();
    GameObject* form = SwapTo("Sorin");
    world.Frame();
    sounds.clear();
    triggers.clear();
    made.clear();
    gone.clear();
    t0 = world.time();
    return form->GetComponentInChildren<StartUp>();
  }
  // A new character from its template takes over at once, the old one goes
  // (the hand-over the characters' own animations make).
  GameObject* SwapTo(const std::string& name) {
    GameObject* o = vt::Instantiate("Prefabs/Character/" + name, &belt()->CharPos->transform());
    o->transform().SetPosition({1, 0, 0});
    o->GetComponent<Character>()->ChangeCharFast();
    return o;
  }
  static bool Shown(const StartUp* s) {
    return s->GetComponent<SpriteRenderer>()->enabled() && s->GetComponent<vt::Collider2D>()->enabled();
  }
  // A pointer press at the dial's place, released a frame later.
  void PressAt(const StartUp* s) {
    const Vec3 at = vt::Camera::main->WorldToScreenPoint(s->transform().position());
    vt::PointerInput::Get().PointerDown({at.x, at.y});
    world.Frame();
    vt::PointerInput::Get().PointerUp({at.x, at.y});
    world.Frame();
  }

  PostVolume* volume = nullptr;
  CameraShake* shake = nullptr;
  std::vector<Made> made;
  std::vector<Gone> gone;
  double t0 = 0;
};

// ---------------------------------------------------------------- the press

TEST_F(StartUpTest, OnlyAPressWithTheBeltClosedStartsItAndOnlyOnce) {
  StartUp* s = Build("Open");
  s->Press();
  EXPECT_FALSE(s->isStartUp);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(s->name(), "StartUpButton");

  belt()->vantorDriverSState = VantorDriverSState::Close;
  s->Press();
  EXPECT_TRUE(s->isStartUp);
  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{"Audio/StartUp"});
  EXPECT_EQ(s->name(), "Sorin");
  EXPECT_EQ(curChar()->name(), "Sorin");

  // Neither during nor after the sequence does another press do anything.
  for (double at : {1.0, 23.0}) {
    StepTo(at);
    sounds.clear();
    s->Press();
    EXPECT_EQ(SoundCount("Audio/StartUp"), 0) << at;
  }
  EXPECT_TRUE(s->isStartUp);
}

TEST_F(StartUpTest, APointerPressOnTheObjectIsThePress) {
  StartUp* s = Build("Close");
  s->gameObject()->AddComponent<vt::BoxCollider2D>()->size = {2, 2};
  s->transform().SetPosition({-3, -6, 0});
  const Vec3 at = vt::Camera::main->WorldToScreenPoint({-3, -6, 0});
  vt::PointerInput::Get().PointerDown({at.x, at.y});
  world.Frame();
  EXPECT_TRUE(s->isStartUp);
  EXPECT_EQ(SoundCount("Audio/StartUp"), 1);
}

// ---------------------------------------------------------------- the timeline

TEST_F(StartUpTest, TheGlowRisesAtTwoPointEightAndFallsBackAtTheWindowsEnd) {
  StartUp* s = Build("Close");
  s->Press();
  StepTo(2.78);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, 1);
  StepTo(3.0);
  EXPECT_LT(volume->bloomThreshold, 1);
  EXPECT_GT(volume->bloomThreshold, 0);
  StepTo(3.85);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, 0);
  StepTo(12.44);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, 0);
  StepTo(12.454 + 0.25 + 0.02);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, StartUp::kBloomRest);
}

TEST_F(StartUpTest, TapsStrikeOnlyInsideTheAttackWindow) {
  StartUp* s = Build("Close");
  s->Press();
  struct Case {
    double at;
    bool strikes;
  };
  const Case cases[] = {{0.5, false}, {3.2, false}, {3.4, true}, {8.0, true}, {12.3, true}, {12.6, false}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    StepTo(c.at);
    EXPECT_EQ(s->canAttack, c.strikes);
    // Let any earlier shake finish, so this tap's own shake is seen.
    while (shake->isShaking) world.Frame();
    sounds.clear();
    vt::PointerInput::Get().PointerDown({100, 1800});
    world.Frame();
    EXPECT_EQ(SoundCount("Audio/attack1"), c.strikes ? 1 : 0);
    EXPECT_EQ(shake->isShaking, c.strikes);
    vt::PointerInput::Get().PointerUp({100, 1800});
    world.Frame();
    EXPECT_EQ(SoundCount("Audio/attack1"), c.strikes ? 1 : 0);  // the release is no second strike
  }
}

TEST_F(StartUpTest, SixRowsAlternateFromTheLeftWithTheDashSoundOnTheLeftOnes) {
  StartUp* s = Build("Close");
  s->Press();
  StepTo(9);
  std::map<double, int> rows = Rows();
  ASSERT_EQ(rows.size(), 6u);
  size_t i = 0;
  for (auto [t, n] : rows) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(t - t0, StartUp::kRows[i].at, 1.0 / 60 + 1e-6);
    EXPECT_EQ(n, 8);
    ++i;
  }
  // Each row's copies went on the side of its direction: left rows end left of
  // the character (x 1), right rows to its right; the farthest went 16 units.
  i = 0;
  for (auto [t, n] : rows) {
    float minX = 1e9f, maxX = -1e9f;
    for (const Gone& g : gone)
      if (g.name == "Clock" && g.t >= t && g.t < t + 0.5) {
        minX = std::min(minX, g.x);
        maxX = std::max(maxX, g.x);
      }
    if (StartUp::kRows[i].dir < 0) {
      EXPECT_LT(maxX, 1) << i;
      EXPECT_NEAR(minX, 1 - 16, 0.01) << i;
    } else {
      EXPECT_GT(minX, 1) << i;
      EXPECT_NEAR(maxX, 1 + 16, 0.01) << i;
    }
    ++i;
  }
  const std::vector<double> moves = SoundTimes("Audio/move");
  ASSERT_EQ(moves.size(), 3u);
  const double expect[] = {3.324, 5.0, 6.8};
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(moves[k] - t0, expect[k], 1.0 / 60 + 1e-6);
  // Every copy is gone about 0.29 s after its row started.
  int clocks = 0;
  for (const Gone& g : gone) clocks += g.name == "Clock";
  EXPECT_EQ(clocks, 48);
}

TEST_F(StartUpTest, TheCharacterDissolvesBackToThePlainPictureAtSeventeen) {
  StartUp* s = Build("Close");
  s->Press();
  StepTo(16.99);
  EXPECT_FLOAT_EQ(Sprite()->material.pixelateFade, 0);
  EXPECT_EQ(Sprite()->sprite, "Image/Character/Vantor/Vantor");
  StepTo(17.1);
  EXPECT_GT(Sprite()->material.pixelateFade, 0);
  EXPECT_EQ(Sprite()->sprite, "Image/Character/Vantor/Vantor");
  StepTo(17.25);
  EXPECT_EQ(Sprite()->sprite, StartUp::kPicture);
  const std::vector<double> back = TriggerTimes("Sorin", "back");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(back[0] - t0, 17.2, 1.0 / 60 + 1e-6);
  StepTo(17.5);
  EXPECT_FLOAT_EQ(Sprite()->material.pixelateFade, 0);
  // The picture is set once more at the end.
  Sprite()->sprite = "Image/Character/Other";
  StepTo(21.98);
  EXPECT_EQ(Sprite()->sprite, "Image/Character/Other");
  StepTo(22.02);
  EXPECT_EQ(Sprite()->sprite, StartUp::kPicture);
}

// ---------------------------------------------------------------- removals and a scene without a glow

TEST_F(StartUpTest, TheCharacterGoingMidwayStopsTheRowsAndTheDissolve) {
  StartUp* s = Build("Close");
  s->Press();
  StepTo(4.6);  // two rows made
  Destroy(curChar());
  StepTo(23);
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_TRUE(TriggerTimes("Sorin", "back").empty());
  EXPECT_EQ(SoundCount("Audio/move"), 3);  // the sequence itself runs on
  EXPECT_FLOAT_EQ(volume->bloomThreshold, StartUp::kBloomRest);
  EXPECT_FALSE(s->canAttack);
}

TEST_F(StartUpTest, TheObjectGoingMidwayEndsTheSequenceButTheGlowStillComesBack) {
  StartUp* s = Build("Close");
  s->Press();
  StepTo(5.5);
  Destroy(s->gameObject());
  sounds.clear();
  const size_t rowsBefore = Rows().size();
  const std::string sprite = Sprite()->sprite;
  StepTo(23);
  EXPECT_EQ(Rows().size(), rowsBefore);
  EXPECT_EQ(SoundCount("Audio/move"), 0);
  Tap();
  EXPECT_EQ(SoundCount("Audio/attack1"), 0);
  EXPECT_EQ(Sprite()->sprite, sprite);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, StartUp::kBloomRest);
}

TEST_F(StartUpTest, WithoutAVolumeOneLineSaysSoAndTheRestRuns) {
  StartUp* s = Build("Close", false);
  s->Press();
  int lines = 0;
  for (auto& l : log.lines()) lines += l.text.find("no post-processing volume") != std::string::npos;
  EXPECT_EQ(lines, 1);
  StepTo(9);
  EXPECT_EQ(Rows().size(), 6u);
}

// ---------------------------------------------------------------- the dial that comes with its form

TEST_F(StartUpTest, TheDialShowsAndTakesPressesOnlyWhileItsFormIsOnScreen) {
  StartUp* s = BuildWithForm();
  Ref<StartUp> first(s);
  GameObject* form = curChar();
  EXPECT_TRUE(Shown(s));

  // A copy of the form standing elsewhere (the device's summoned riders) keeps its dial hidden from the start.
  GameObject* copy = vt::Instantiate("Prefabs/Character/Sorin", nullptr);
  StartUp* other = copy->GetComponentInChildren<StartUp>();
  EXPECT_FALSE(Shown(other));
  world.Frame();
  EXPECT_FALSE(Shown(other));
  EXPECT_TRUE(Shown(s));
  copy->transform().SetPosition({-3, -6, 0});
  PressAt(other);
  EXPECT_FALSE(other->isStartUp);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(curChar(), form);

  // A fresh form still fading in (not yet the belt's character) hides its dial until it takes over.
  GameObject* next = vt::Instantiate("Prefabs/Character/Sorin", &belt()->CharPos->transform());
  StartUp* fresh = next->GetComponentInChildren<StartUp>();
  world.Frame();
  EXPECT_FALSE(Shown(fresh));
  EXPECT_TRUE(Shown(s));
  next->GetComponent<Character>()->ChangeCharFast();
  world.Frame();
  EXPECT_TRUE(Shown(fresh));
  EXPECT_FALSE(first) << "the old dial goes with its form";
  PressAt(fresh);
  EXPECT_TRUE(fresh->isStartUp);
  EXPECT_EQ(SoundCount("Audio/StartUp"), 1);
}

TEST_F(StartUpTest, EveryTransformationIntoTheFormBringsAFreshDial) {
  StartUp* s = BuildWithForm();
  s->Press();
  StepTo(23);
  EXPECT_EQ(curChar()->name(), "Sorin");
  EXPECT_EQ(Sprite()->sprite, StartUp::kPicture);  // the plain picture the card in the belt shows
  sounds.clear();
  s->Press();
  EXPECT_TRUE(sounds.empty()) << "the run is once per dial";

  SwapTo("Sorin");
  world.Frame();
  StartUp* fresh = curChar()->GetComponentInChildren<StartUp>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->isStartUp);
  fresh->Press();
  EXPECT_EQ(SoundCount("Audio/StartUp"), 1);
}

// The form swapped away at a time of the run: the dial goes with it and no
// later step touches the new character or the glow.
class StartUpSwapTest : public StartUpTest, public ::testing::WithParamInterface<double> {};

TEST_P(StartUpSwapTest, ASwapEndsTheRunAndLeavesTheNewCharacterUntouched) {
  const double at = GetParam();
  StartUp* s = BuildWithForm();
  Ref<StartUp> dial(s);
  s->Press();
  StepTo(at);
  const float thresholdAtSwap = volume->bloomThreshold;
  const size_t rowsBefore = Rows().size();
  GameObject* people = SwapTo("People");
  const double swapped = world.time();
  EXPECT_FALSE(dial);
  sounds.clear();
  triggers.clear();

  // A glow not yet raised stays as it was; one raised is back at rest a quarter second on.
  StepTo(at + StartUp::kBloomDownTime + 2 * testing::kFrame);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, at < StartUp::kBloomUpAt ? thresholdAtSwap : StartUp::kBloomRest);
  const float rest = volume->bloomThreshold;
  // Taps through the rest of the run, inside the old attack window while it is still ahead.
  float lowest = rest;
  for (double t : {at + 0.4, 10.0, 12.0, 17.15, 21.95, 25.0}) {
    if (t < at + 0.4) continue;
    StepTo(t);
    lowest = std::min(lowest, volume->bloomThreshold);
    Tap();
  }
  EXPECT_FLOAT_EQ(lowest, rest);
  EXPECT_FLOAT_EQ(volume->bloomThreshold, rest);

  ASSERT_EQ(curChar(), people);
  EXPECT_EQ(people->name(), "People");
  SpriteRenderer* sr = people->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sr->sprite, "Image/Character/People/People");
  EXPECT_FLOAT_EQ(sr->material.pixelateFade, 0);
  EXPECT_FLOAT_EQ(people->transform().position().x, 1);
  EXPECT_TRUE(people->children().empty()) << "no after-image of the run";
  EXPECT_EQ(Rows().size(), rowsBefore);
  int clocksMade = 0, clocksGone = 0;
  for (const Made& m : made)
    if (m.templatePath == kClock) {
      ++clocksMade;
      EXPECT_LT(m.t, swapped);
    }
  for (const Gone& g : gone) clocksGone += g.name == "Clock";
  EXPECT_EQ(clocksGone, clocksMade) << "every after-image went with the old form";
  EXPECT_TRUE(sounds.empty()) << sounds.front().path;
  EXPECT_TRUE(triggers.empty());
}

// Before the first step, while the glow rises with a row in flight, deep in the
// attack window, as the glow falls, mid-dissolve, just before the last step.
INSTANTIATE_TEST_SUITE_P(StartUpSwapTimes, StartUpSwapTest, ::testing::Values(0.5, 3.4, 8.0, 12.5, 17.1, 21.9));

}  // namespace
}  // namespace vantor
