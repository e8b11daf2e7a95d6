// The character presenter: its timed eye and light flashes, and the hand-over
// operations that characters' own animations call on the belt's current one.
// threaded suite: CharacterTest
#include "belt/character.h"

#include <functional>

#include "belt/card_fixture.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;
using testing::json;
using testing::kFrame;

// Builds small character templates with chosen flash settings and puts characters next to the
// belt's current one, the way a transformation does. The tests then call the operations on the
// newcomer and watch what becomes of the current character.
class CharacterTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    AddChar("People");
    AddChar("Ambrel");
    AddChar("Corvane");
    // Whether a character's extra parts were out at the moment its eyes flashed.
    vt::testing::RecordTriggers(world, triggers, [this](vt::Component& a, const std::string& t) {
      // The eye animator sits on a child, so the extra part is looked up from its parent.
      // Recording the state at the moment of the trigger is what lets a test check the order, as
      // both changes happen in the same frame.
      GameObject* owner = a.gameObject()->parent();
      if (t != "eye" || !owner) return;
      if (Transform* extra = owner->transform().Find("Extra"))
        extraOutAtEye.push_back(extra->gameObject()->activeSelf());
    });
  }

  void Build(const std::string& character = "People") {
    BeltOptions o;
    o.character = character;
    BuildBelt(o);
    // One frame lets the current character start, and what it triggers while starting is then
    // thrown away.
    world.Frame();
    triggers.clear();
  }

  // "Prefabs/Character/<name>" with optional eye and light animators on
  // children, and one extra part (hidden) listed to come out with the eyes.
  void AddFlashChar(const std::string& name, float flashTime, bool eye, bool light, json extra = json::object()) {
    // The Eye, Light and Extra children are in the template in any case. Only the references to
    // the two animators are optional, so a flash that stays out is due to the missing reference
    // and not to a missing child.
    json ch = {{"type", "Character"}, {"flashTime", flashTime}, {"SetActiveBeforeFlash", json::array({"Extra"})}};
    if (eye) ch["eyeAnimator"] = "Eye";
    if (light) ch["lightAnimator"] = "Light";
    // Merged last, so a key given in extra replaces the default. Passing an empty
    // SetActiveBeforeFlash, for example, makes a character without extra parts.
    ch.update(extra);
    json t = {{"name", name},
              {"components", json::array({{{"type", "SpriteRenderer"}}, {{"type", "Animator"}}, ch})},
              {"children", json::array({{{"name", "Eye"}, {"components", {{{"type", "Animator"}}}}},
                                        {{"name", "Light"}, {"components", {{{"type", "Animator"}}}}},
                                        {{"name", "Extra"}, {"active", false}}})}};
    AddText("Prefabs/Character/" + name, t.dump());
    // Templates are cached once read. Clearing the cache makes sure that a name defined again,
    // such as "Own", is read in its new form.
    vt::SceneIO::ClearCache();
  }

  // A character created under CharPos as the transformations make them; it
  // starts (becomes active for the first time) in the frame that follows.
  Character* Spawn(const std::string& name) {
    GameObject* o = vt::Instantiate("Prefabs/Character/" + name, &belt()->CharPos->transform());
    if (!o) return nullptr;
    // The character starts in this frame, so startedAt, taken right after it, is the zero point
    // for its flash delay.
    world.Frame();
    startedAt = world.time();
    return o->GetComponent<Character>();
  }
  // A new character, not yet shown, that is to take over from the current one.
  Character* Newcomer(const std::string& name = "Ambrel") {
    Character* c = Spawn(name);
    // Hidden in two ways, disabled and with alpha 0, so that a test can tell an operation that
    // enables the sprite from one that fades it in.
    c->spriteRenderer->SetEnabled(false);
    c->spriteRenderer->SetAlpha(0);
    return c;
  }
  SpriteRenderer* SpriteOf(GameObject* o) const { return o ? o->GetComponent<SpriteRenderer>() : nullptr; }
  size_t Characters() const { return belt()->CharPos->children().size(); }
  CameraShake* AddCameraService() {
    CameraShake* s = world.Find("Main Camera")->AddComponent<CameraShake>();
    // Values that no shake asks for, so a test can see that both were really written.
    s->shakeAmount = -1;
    s->shakeDuration = -1;
    return s;
  }

  double startedAt = 0;
  std::vector<bool> extraOutAtEye;
};

// ---------------------------------------------------------------- flashes

TEST_F(CharacterTest, FlashesFollowTheDelayAndTheAnimatorsPresent) {
  struct Case {
    const char* name;
    float flashTime;
    bool eye, light;
  };
  // The delay of -1 stands for no flash at all, even with both animators present. The other rows
  // cover each combination of animators, and "Soon" shows that the delay is taken from the
  // character and not fixed at 1.5 s.
  const Case cases[] = {
      {"Never", -1, true, true},      {"Both", 1.5f, true, true},      {"LightOnly", 1.5f, false, true},
      {"EyeOnly", 1.5f, true, false}, {"Neither", 1.5f, false, false}, {"Soon", 0.2f, true, true},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFlashChar(c.name, c.flashTime, c.eye, c.light);
    Character* ch = Spawn(c.name);
    ASSERT_NE(ch, nullptr);
    GameObject* extra = ch->SetActiveBeforeFlash.at(0).get();
    const std::string path = "Belt/CharPos/" + std::string(c.name);
    extraOutAtEye.clear();
    if (c.flashTime > 0) {
      // Stops 0.1 s short of the flash, at 1.4 s or, for "Soon", at 0.1 s. The row with -1 has to
      // skip this, as it would ask for a negative step.
      world.Step(c.flashTime - 0.1);
      EXPECT_FALSE(extra->activeSelf()) << "nothing comes out before the flash";
    }
    world.Step(3.0);
    auto eyes = TriggerTimes(path + "/Eye", "eye");
    auto lights = TriggerTimes(path + "/Light", "light");
    bool flashes = c.flashTime != -1;
    // Exactly one flash, although the clock runs on for three more seconds: the flash does not
    // repeat.
    ASSERT_EQ(eyes.size(), flashes && c.eye ? 1u : 0u);
    ASSERT_EQ(lights.size(), flashes && c.light ? 1u : 0u);
    if (!eyes.empty()) {
      EXPECT_NEAR(eyes[0], startedAt + c.flashTime, kFrame);
      EXPECT_EQ(extraOutAtEye, std::vector<bool>{true}) << "extra parts come out before the eye flash";
    }
    if (!lights.empty()) {
      EXPECT_NEAR(lights[0], startedAt + c.flashTime, kFrame);
    }
    // The extra parts come out with the eye flash, not with the light. In the row "LightOnly" the
    // light fires and the part stays hidden.
    EXPECT_EQ(extra->activeSelf(), flashes && c.eye);
    EXPECT_TRUE(TriggersOn(path).empty()) << "the character's own animator is left alone";
    ch->DestroySelf();
    world.Frame();
  }
}

TEST_F(CharacterTest, FlashesAreDroppedWhenTheCharacterGoesFirst) {
  Build();
  AddFlashChar("Both", 1.5f, true, true);
  Character* ch = Spawn("Both");
  // The character is destroyed at 1.0 s, before its flash is due at 1.5 s. The next two seconds
  // run past that time and must bring neither a trigger nor a complaint in the log.
  world.Step(1.0);
  ch->DestroySelf();
  world.Step(2.0);
  EXPECT_TRUE(TriggersOn("Belt/CharPos/Both/Eye").empty());
  EXPECT_TRUE(TriggersOn("Belt/CharPos/Both/Light").empty());
  EXPECT_EQ(log.Count(vt::LogLevel::Warning) + log.Count(vt::LogLevel::Error), 0);
}

TEST_F(CharacterTest, SetOtherItemAlwaysShowsTheSpriteAndSetsTheExtraParts) {
  Build();
  AddFlashChar("Caped", -1, false, false);
  AddFlashChar("Plain", -1, false, false, {{"SetActiveBeforeFlash", json::array()}});
  for (const char* name : {"Caped", "Plain"}) {
    Character* ch = Spawn(name);
    for (bool isB : {true, false}) {
      SCOPED_TRACE(std::string(name) + (isB ? " true" : " false"));
      // Hidden before each call, so that the sprite being on afterwards is the work of
      // SetOtherItem. That has to hold for false as well, where only the extra parts are switched
      // off.
      ch->SetSpriteFalse();
      EXPECT_FALSE(ch->spriteRenderer->enabled());
      ch->SetOtherItem(isB);
      EXPECT_TRUE(ch->spriteRenderer->enabled());
      for (auto& o : ch->SetActiveBeforeFlash) EXPECT_EQ(o->activeSelf(), isB);
    }
    // Keeps the loop above from passing without having checked anything: "Caped" must have one
    // part, and "Plain" none.
    EXPECT_EQ(ch->SetActiveBeforeFlash.size(), std::string(name) == "Caped" ? 1u : 0u);
  }
}

// ---------------------------------------------------------------- hand-over

TEST_F(CharacterTest, CrossFadesShowAtOnceAndTakeOverWhenTheFadeEnds) {
  const std::pair<const char*, double> cases[] = {{"ChangeChar", 0.25}, {"ChangeCharSlow", 0.5}};
  for (auto [method, seconds] : cases) {
    SCOPED_TRACE(method);
    world.Clear();
    Build();
    // Tells when the old character is destroyed. The loop reads its sprite only while this
    // reference is still valid.
    Ref<GameObject> old(curChar());
    SpriteRenderer* oldSr = SpriteOf(old.get());
    Character* next = Newcomer();
    double t0 = world.time();
    ASSERT_TRUE(Registry::Call(*next, method));  // as a clip event calls it
    EXPECT_TRUE(next->spriteRenderer->enabled());
    EXPECT_EQ(curChar(), old.get());

    double swapAt = -1;
    float oldAlpha = 1, lastOld = 1, newAlpha = 0;
    while (world.time() < t0 + seconds + 0.2) {
      world.Frame();
      double t = world.time();
      if (old) {
        lastOld = oldSr->alpha();
        // A window of half a frame at 60 frames per second to either side picks the frame nearest
        // to the middle of the fade, 0.125 s for the quick one and 0.25 s for the slow one.
        if (std::abs(t - (t0 + seconds / 2)) < 0.5 / 60) {
          oldAlpha = oldSr->alpha();
          newAlpha = next->spriteRenderer->alpha();
        }
        EXPECT_EQ(curChar(), old.get());
      } else if (swapAt < 0) {
        swapAt = t;
        EXPECT_EQ(curChar(), next->gameObject());
        EXPECT_NEAR(next->spriteRenderer->alpha(), 1, 1e-4);
      }
    }
    EXPECT_NEAR(swapAt, t0 + seconds, kFrame);
    EXPECT_GT(oldAlpha, 0.05f);
    EXPECT_LT(oldAlpha, 0.95f);
    // If the old character is at 0.4, the new one has to be at 0.6. One fade after the other would
    // not add up to 1 at this point.
    EXPECT_NEAR(oldAlpha + newAlpha, 1, 1e-3) << "both fades run side by side";
    EXPECT_LT(lastOld, 0.05f);
    EXPECT_EQ(Characters(), 1u);
  }
}

TEST_F(CharacterTest, CrossFadeEndsOnWhateverIsCurrentThen) {
  Build();
  Ref<GameObject> old(curChar());
  Character* next = Newcomer();
  next->ChangeChar();
  world.Step(0.1);
  Ref<GameObject> other(Spawn("Corvane")->gameObject());
  // Another character becomes current 0.1 s into a fade of 0.25 s. The one to be destroyed is
  // looked up when the fade ends, so Corvane goes and the character that was current at the start
  // remains in the world.
  belt()->curChar = other;
  world.Step(0.3);
  EXPECT_FALSE(other);
  EXPECT_TRUE(old);
  EXPECT_EQ(curChar(), next->gameObject());
}

TEST_F(CharacterTest, ImmediateTakeOversReplaceTheCurrentCharacterInTheCall) {
  const std::pair<const char*, bool> cases[] = {{"ChangeCharFast", true}, {"DestroyCurChar", false}};
  for (auto [method, shows] : cases) {
    SCOPED_TRACE(method);
    world.Clear();
    Build();
    Ref<GameObject> old(curChar());
    Character* next = Newcomer();
    ASSERT_TRUE(Registry::Call(*next, method));
    // Checked without running a frame, since both operations replace the character within the
    // call. They differ in one point: ChangeCharFast also enables the new sprite, while
    // DestroyCurChar leaves it as it was, here disabled.
    EXPECT_FALSE(old);
    EXPECT_EQ(curChar(), next->gameObject());
    EXPECT_EQ(next->spriteRenderer->enabled(), shows);
    world.Frame();
    EXPECT_EQ(Characters(), 1u);
  }
}

TEST_F(CharacterTest, SetCurCharFadesOnlyItselfInThenTakesOver) {
  Build();
  Ref<GameObject> old(curChar());
  SpriteRenderer* oldSr = SpriteOf(old.get());
  Character* next = Newcomer();
  // Enabled by the test, because only the fade and the take-over of SetCurChar are of interest
  // here.
  next->spriteRenderer->SetEnabled(true);
  double t0 = world.time();
  next->SetCurChar();
  double swapAt = -1;
  while (world.time() < t0 + 0.5 && swapAt < 0) {
    world.Frame();
    if (old) {
      EXPECT_FLOAT_EQ(oldSr->alpha(), 1) << "the old character is not faded";
    } else {
      swapAt = world.time();
      EXPECT_NEAR(next->spriteRenderer->alpha(), 1, 1e-4);
    }
  }
  EXPECT_NEAR(swapAt, t0 + 0.25, kFrame);
  EXPECT_EQ(curChar(), next->gameObject());
}

TEST_F(CharacterTest, SetNewCharFadesTheCurrentCharacterOut) {
  Build();
  SpriteRenderer* cur = SpriteOf(curChar());
  Character* next = Newcomer();
  // A value between the ends, so that a fade in either direction on the newcomer itself would show
  // up in the check below.
  next->spriteRenderer->SetAlpha(0.5f);
  next->SetNewChar();
  world.Step(0.125);
  EXPECT_GT(cur->alpha(), 0.05f);
  EXPECT_LT(cur->alpha(), 0.95f);
  // Together with the step before this makes 0.275 s, just past the end of a fade of 0.25 s.
  world.Step(0.15);
  EXPECT_FLOAT_EQ(cur->alpha(), 0);
  EXPECT_FLOAT_EQ(next->spriteRenderer->alpha(), 0.5f);
  EXPECT_EQ(Characters(), 2u) << "fading is not replacing";
}

TEST_F(CharacterTest, BackToDefaultLeavesTheOldCharacterForItsOwnAnimationToRemove) {
  // Starts from another character than People, so that the default one is a real change and can be
  // told apart by name.
  Build("Vantor");
  Ref<GameObject> old(curChar());
  Character* hero = old->GetComponent<Character>();
  hero->BackToDefault();
  ASSERT_EQ(Characters(), 2u);
  GameObject* plain = curChar();
  ASSERT_NE(plain, old.get());
  EXPECT_EQ(plain->templatePath(), "Prefabs/Character/People");
  EXPECT_EQ(plain->name(), "People");
  EXPECT_EQ(plain->parent(), belt()->CharPos.get());
  // A full second without any change to the old character shows that BackToDefault starts neither
  // a fade nor a delayed removal. The old one goes only when DestroySelf is called on it.
  world.Step(1.0);
  EXPECT_TRUE(old);
  EXPECT_FLOAT_EQ(SpriteOf(old.get())->alpha(), 1);
  EXPECT_TRUE(SpriteOf(old.get())->enabled());
  hero->DestroySelf();
  EXPECT_FALSE(old);
  world.Frame();
  EXPECT_EQ(Characters(), 1u);
  EXPECT_EQ(curChar(), plain);
}

TEST_F(CharacterTest, SetGrayTakesTheCurrentCharacterToGreyInHalfASecondAndLeavesIt) {
  Build();
  SpriteRenderer* cur = SpriteOf(curChar());
  ASSERT_FLOAT_EQ(cur->material.saturation, 1);
  Character* caller = Newcomer();
  double t0 = world.time();
  caller->SetGray();
  double greyAt = -1;
  bool midway = false;
  // Runs a second beyond the expected 0.5 s, so the final check also shows that the grey is not
  // taken back.
  while (world.time() < t0 + 1.5) {
    world.Frame();
    float s = cur->material.saturation;
    // Near 0.25 s the saturation has to lie strictly between the ends, which rules out a sudden
    // jump to grey.
    if (std::abs(world.time() - (t0 + 0.25)) < 0.5 / 60) midway = s > 0.05f && s < 0.95f;
    if (greyAt < 0 && s <= 1e-6f) greyAt = world.time();
  }
  EXPECT_TRUE(midway);
  EXPECT_NEAR(greyAt, t0 + 0.5, kFrame);
  EXPECT_FLOAT_EQ(cur->material.saturation, 0);
  EXPECT_FLOAT_EQ(caller->spriteRenderer->material.saturation, 1) << "the caller is not the one greyed";
}

// ---------------------------------------------------------------- small operations

TEST_F(CharacterTest, MaskOperationsTouchTheRightSprite) {
  struct Case {
    const char* method;
    bool onCurrent;
    MaskInteraction want;
  };
  const Case cases[] = {
      {"SetCurCharMaskOut", true, MaskInteraction::VisibleOutsideMask},
      {"SetNewCharMaskIn", false, MaskInteraction::VisibleInsideMask},
      {"SetNewCharNoMask", false, MaskInteraction::None},
  };
  Build();
  SpriteRenderer* cur = SpriteOf(curChar());
  Character* next = Newcomer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Starts from a value other than the wanted one. For SetNewCharNoMask that has to be a mask
    // setting, as a sprite that began at None would pass without being touched.
    const MaskInteraction before =
        c.want == MaskInteraction::None ? MaskInteraction::VisibleInsideMask : MaskInteraction::None;
    cur->maskInteraction = next->spriteRenderer->maskInteraction = before;
    ASSERT_TRUE(Registry::Call(*next, c.method));
    SpriteRenderer* touched = c.onCurrent ? cur : next->spriteRenderer.get();
    SpriteRenderer* left = c.onCurrent ? next->spriteRenderer.get() : cur;
    EXPECT_EQ(touched->maskInteraction, c.want);
    EXPECT_EQ(left->maskInteraction, before);
  }
}

TEST_F(CharacterTest, ShakesAskTheCameraForTheirStrength) {
  Build();
  CameraShake* shake = AddCameraService();
  Character* ch = curChar()->GetComponent<Character>();
  ASSERT_TRUE(Registry::Call(*ch, "ToShake"));
  EXPECT_FLOAT_EQ(shake->shakeAmount, 0.1f);
  EXPECT_FLOAT_EQ(shake->shakeDuration, 0.1f);
  EXPECT_TRUE(shake->isShaking);
  // Called without a frame in between, so the second request has to overwrite the strength and
  // duration of the first.
  ASSERT_TRUE(Registry::Call(*ch, "ToSmallShake"));
  EXPECT_FLOAT_EQ(shake->shakeAmount, 0.05f);
  EXPECT_FLOAT_EQ(shake->shakeDuration, 0.05f);
}

TEST_F(CharacterTest, PlayHenshinFiresItsTriggerOnItsOwnAnimator) {
  Build();
  AddFlashChar("Own", -1, true, true, {{"triggerName", "rise"}});
  Character* plain = Spawn("Ambrel");
  Character* own = Spawn("Own");
  plain->PlayHenshin();
  own->PlayHenshin();
  // Without a triggerName in its data a character fires "henshin"; "Own" names its trigger "rise"
  // and must not fire the default as well.
  EXPECT_EQ(TriggersOn("Belt/CharPos/Ambrel"), std::vector<std::string>{"henshin"});
  EXPECT_EQ(TriggersOn("Belt/CharPos/Own"), std::vector<std::string>{"rise"});
  EXPECT_TRUE(TriggersOn("Belt/CharPos/Own/Eye").empty());
}

// What scene data and clips bind by name does what its name says: each row
// calls one operation through the registry, on a fresh character "Own" (eye and
// light animators, an extra part), and checks the operation's own effect.
TEST_F(CharacterTest, SpriteSwitchesAndEveryBoundOperationAreCallableByName) {
  Build();
  Character* ch = curChar()->GetComponent<Character>();
  ASSERT_TRUE(Registry::Call(*ch, "SetSpriteFalse"));
  EXPECT_FALSE(ch->spriteRenderer->enabled());
  // The operation is bound under this spelling, so clips and scene data have to use it too.
  ASSERT_TRUE(Registry::Call(*ch, "SetSpriteTure"));
  EXPECT_TRUE(ch->spriteRenderer->enabled());

  AddFlashChar("Own", -1, true, true);
  // One operation with its argument, where null stands for none, and its check. The check also
  // receives the character that was current at the call, since several operations act on that one
  // and not on the character they are called on.
  struct Row {
    const char* method;
    json arg;
    double wait;  // seconds run after the call, before the check
    std::function<void(Character* own, const Ref<GameObject>& before)> check;  // `before`: curChar at the call
  };
  const std::string own = "Belt/CharPos/Own";
  // The rows that read triggers by the path of "Own" come before SetCurChar and DestroyCurChar,
  // which leave a character of that name as the current one. The waits of 0.3 s and 0.6 s lie just
  // beyond the fades of 0.25 s and the greying of 0.5 s.
  const Row rows[] = {
      {"FlashEye", nullptr, 0,
       [&](Character*, const Ref<GameObject>&) {
         EXPECT_EQ(TriggersOn(own + "/Eye"), std::vector<std::string>{"eye"});
       }},
      {"FlashLight", nullptr, 0,
       [&](Character*, const Ref<GameObject>&) {
         EXPECT_EQ(TriggersOn(own + "/Light"), std::vector<std::string>{"light"});
       }},
      {"SetOtherItem", true, 0,
       [](Character* c, const Ref<GameObject>&) {
         EXPECT_TRUE(c->transform().Find("Extra")->gameObject()->activeSelf());
       }},
      {"PlayHenshin", nullptr, 0,
       [&](Character*, const Ref<GameObject>&) { EXPECT_EQ(TriggersOn(own), std::vector<std::string>{"henshin"}); }},
      {"SetCurChar", nullptr, 0.3,
       [&](Character* c, const Ref<GameObject>&) {
         EXPECT_EQ(curChar(), c->gameObject()) << "taken over once faded in";
       }},
      {"DestroyCurChar", nullptr, 0,
       [&](Character* c, const Ref<GameObject>& before) {
         EXPECT_EQ(curChar(), c->gameObject());
         EXPECT_FALSE(before) << "the old one is destroyed";
       }},
      {"SetNewChar", nullptr, 0.3,
       [&](Character*, const Ref<GameObject>& before) {
         ASSERT_TRUE(before);
         EXPECT_NEAR(SpriteOf(before.get())->alpha(), 0, 1e-4);
       }},
      {"BackToDefault", nullptr, 0,
       [&](Character*, const Ref<GameObject>& before) {
         ASSERT_NE(curChar(), before.get());
         EXPECT_EQ(curChar()->name(), "People");
       }},
      {"SetGray", nullptr, 0.6,
       [&](Character*, const Ref<GameObject>& before) {
         ASSERT_TRUE(before);
         EXPECT_NEAR(SpriteOf(before.get())->material.saturation, 0, 1e-4);
       }},
      {"DestroySelf", nullptr, 0,
       [](Character* c, const Ref<GameObject>&) { EXPECT_TRUE(c->gameObject()->destroyed()); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    Character* c = Spawn("Own");
    ASSERT_NE(c, nullptr);
    // Held as a counted reference, because DestroyCurChar destroys this character and its check
    // asks whether it is gone.
    Ref<GameObject> before(curChar());
    ASSERT_TRUE(before);
    // Emptied after the character has started, so that what the check finds was fired by the call.
    triggers.clear();
    ASSERT_TRUE(Registry::Call(*c, r.method, r.arg));
    if (r.wait > 0) world.Step(r.wait);
    r.check(c, before);
    // The next row starts from a plain current character and no "Own".
    if (!c->gameObject()->destroyed() && c->gameObject() != curChar()) world.Destroy(c->gameObject());
    world.Frame();
  }
}

}  // namespace
}  // namespace vantor
