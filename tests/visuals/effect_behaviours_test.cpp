// The small effect behaviours: flicker bounds, stepped offsets, effects that
// remove or hide themselves, masks that follow their sprite, the door's layering.
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/light_2d.h"
#include "platform/render/sprite_mask.h"
#include "platform/render/sprite_renderer.h"
#include "platform/time/random.h"
#include "services/camera_shake.h"
#include "visuals/destroy_effect.h"
#include "visuals/light_flicker.h"
#include "visuals/material_offset_controller.h"
#include "visuals/set_mask.h"
#include "visuals/ulvane_door.h"

namespace vantor {

using namespace vt;
namespace {

// ---------------------------------------------------------------- LightFlicker

LightFlicker* FlickeringLight(World& w, float base, float depth, bool on = true) {
  GameObject* o = w.CreateObject("Lamp");
  o->AddComponent<Light2D>()->intensity = base;  // read on creation of the flicker below
  LightFlicker* f = o->AddComponent<LightFlicker>();
  f->flickerIntensity = depth;
  f->flicker = on;
  return f;
}

TEST(LightFlicker, StaysBetweenItsDepthBelowTheBaseAndTheBaseAndNeverGoesDark) {
  struct Case {
    float base, depth, low, high;
  };
  const Case cases[] = {
      {1, 0.5f, 0.5f, 1},  // the ordinary lamp
      {2, 1.5f, 0.5f, 2},
      {0, 0.5f, 0, 0},        // a light resting at 0 stays at 0 instead of going negative
      {0.2f, 0.5f, 0, 0.2f},  // a depth beyond the base bottoms out at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    World w;
    Random::InitState(7);
    LightFlicker* f = FlickeringLight(w, c.base, c.depth);
    Light2D* l = f->gameObject()->GetComponent<Light2D>();
    EXPECT_FLOAT_EQ(f->base(), c.base);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 600; ++i) {
      w.Frame();
      lo = std::min(lo, l->intensity);
      hi = std::max(hi, l->intensity);
    }
    EXPECT_GE(lo, c.low - 1e-6f);
    EXPECT_LE(hi, c.high + 1e-6f);
    if (c.high > c.low) {
      EXPECT_GT(hi - lo, (c.high - c.low) * 0.3f);  // it really flickers
    }
  }
}

TEST(LightFlicker, SwitchedOffLeavesTheLightAlone) {
  World w;
  LightFlicker* f = FlickeringLight(w, 1, 0.5f, false);
  Light2D* l = f->gameObject()->GetComponent<Light2D>();
  l->intensity = 0.7f;  // set by someone else after creation
  for (int i = 0; i < 30; ++i) w.Frame();
  EXPECT_FLOAT_EQ(l->intensity, 0.7f);
}

// ---------------------------------------------------------------- MaterialOffsetController

TEST(MaterialOffsetController, StepsOncePerIntervalAndOnceOnlyForALongFrame) {
  struct Case {
    const char* what;
    float dt;
    int frames;
    int steps;
  };
  const Case cases[] = {
      {"60 fps for 2 s: about twice a second", 1.0f / 60, 120, 4},
      {"frames of exactly the interval", 0.5f, 3, 3},
      {"one frame of 3 s", 3.0f, 1, 1},
      {"frames just short of the interval", 0.49f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    GameObject* o = w.CreateObject("Road");
    SpriteRenderer* sr = o->AddComponent<SpriteRenderer>();
    sr->material.texOffset = {0.5f, 0.25f};
    MaterialOffsetController* m = o->AddComponent<MaterialOffsetController>();
    w.Frame(0);  // starts, taking the material's offset
    EXPECT_EQ(m->targetMaterial.get(), sr);
    for (int i = 0; i < c.frames; ++i) w.Frame(c.dt);
    EXPECT_NEAR(sr->material.texOffset.x, 0.5f + 0.07f * c.steps, 1e-5);
    EXPECT_NEAR(sr->material.texOffset.y, 0.25f, 1e-6);
  }
}

TEST(MaterialOffsetController, FollowsItsDirectionAndStaysIdleWithoutASprite) {
  World w;
  GameObject* o = w.CreateObject("Belt");
  SpriteRenderer* sr = o->AddComponent<SpriteRenderer>();
  MaterialOffsetController* m = o->AddComponent<MaterialOffsetController>();
  m->moveDirection = {0, -2};
  m->moveInterval = 0.25f;
  w.Frame(0);
  w.Frame(0.25f);
  w.Frame(0.25f);
  EXPECT_NEAR(sr->material.texOffset.x, 0, 1e-6);
  EXPECT_NEAR(sr->material.texOffset.y, -0.28f, 1e-5);

  GameObject* bare = w.CreateObject("Bare");
  MaterialOffsetController* idle = bare->AddComponent<MaterialOffsetController>();
  for (int i = 0; i < 5; ++i) w.Frame(1);
  EXPECT_FALSE(idle->targetMaterial);
  EXPECT_NEAR(idle->offset().x, 0, 1e-6);
}

// ---------------------------------------------------------------- DestroyEffect

struct EffectCase {
  const char* what;
  bool destroy, disable, onDisable;
  bool destroyed, inactive;  // after waitTime
};

TEST(DestroyEffect, WaitTimeAfterEnableDestroysOrHides) {
  const EffectCase cases[] = {
      {"destroy", true, false, false, true, false},
      {"hide", false, true, false, false, true},
      {"both: destroy wins", true, true, false, true, false},
      {"hide, destroyed on hiding", false, true, true, true, false},
      {"neither", false, false, false, false, false},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // Made inactive and set up, as a template's copy is, then shown.
    GameObject* o = w.CreateObject("Fx");
    o->SetActive(false);
    DestroyEffect* e = o->AddComponent<DestroyEffect>();
    e->waitToDestroy = c.destroy;
    e->waitToDisable = c.disable;
    e->destroyOnDisable = c.onDisable;
    e->waitTime = 0.5f;
    o->SetActive(true);
    Ref<GameObject> ref(o);
    w.Step(0.45);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(o->activeSelf());
    w.Step(0.1);
    EXPECT_EQ(!ref, c.destroyed);
    if (ref) {
      EXPECT_EQ(!o->activeSelf(), c.inactive);
    }
  }
}

TEST(DestroyEffect, ReEnablingBeforeTheDelayActsOnceWaitTimeAfterTheLastEnable) {
  World w;
  GameObject* o = w.CreateObject("Fx");
  DestroyEffect* e = o->AddComponent<DestroyEffect>();
  e->waitToDisable = true;
  e->waitTime = 1;
  o->SetActive(false);
  o->SetActive(true);  // enable at 0
  w.Step(0.6);
  o->SetActive(false);
  o->SetActive(true);  // enable again at 0.6: the call from 0 must not hide it at 1.0
  w.Step(0.55);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_TRUE(e->IsInvoking("ToDisableEffect"));
  w.Step(0.4);
  EXPECT_TRUE(o->activeSelf());
  w.Step(0.1);
  EXPECT_FALSE(o->activeSelf());
  // Shown once more, it hides itself again.
  o->SetActive(true);
  w.Step(0.95);
  EXPECT_TRUE(o->activeSelf());
  w.Step(0.1);
  EXPECT_FALSE(o->activeSelf());
}

TEST(DestroyEffect, DestroyOnDisableAndTheShake) {
  World w;
  GameObject* cam = w.CreateObject("Main Camera");
  CameraShake* shake = cam->AddComponent<CameraShake>();
  w.Frame();
  GameObject* o = w.CreateObject("Fx");
  DestroyEffect* e = o->AddComponent<DestroyEffect>();
  e->destroyOnDisable = true;
  e->ToShake();
  EXPECT_TRUE(shake->isShaking);
  EXPECT_FLOAT_EQ(shake->shakeAmount, 0.1f);
  EXPECT_FLOAT_EQ(shake->shakeDuration, 0.1f);
  Ref<GameObject> ref(o);
  o->SetActive(false);
  EXPECT_FALSE(ref);
}

// Scene data and clip events name the effect and its removal with their old spelling.
TEST(DestroyEffect, SceneDataFindsItUnderItsDataNames) {
  const TypeInfo* t = Registry::Find("DestoryEffect");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, Registry::Find(typeid(DestroyEffect)));
  for (const char* field : {"waitToDes", "waitToDisa", "waitTime", "DestroyOnDisable"}) {
    EXPECT_NE(t->FindField(field), nullptr) << field;
  }
  World w;
  GameObject* o = w.CreateObject("Fx");
  DestroyEffect* e = o->AddComponent<DestroyEffect>();
  Ref<GameObject> ref(o);
  EXPECT_TRUE(Registry::Call(*e, "ToDestoryEffect"));
  EXPECT_FALSE(ref);
}

// ---------------------------------------------------------------- SetMask, UlvaneDoor

TEST(SetMask, TheMaskTakesTheSpritesPictureWheneverItChanges) {
  World w;
  GameObject* o = w.CreateObject("Hero");
  SpriteRenderer* sr = o->AddComponent<SpriteRenderer>();
  SpriteMask* mask = w.CreateObject("Mask", o)->AddComponent<SpriteMask>();
  SetMask* s = o->AddComponent<SetMask>();
  s->spriteRenderer = Ref<SpriteRenderer>(sr);
  s->spriteMask = Ref<SpriteMask>(mask);
  for (const char* pic : {"Image/Character/A", "Image/Character/B", ""}) {
    sr->sprite = pic;
    w.Frame();
    EXPECT_EQ(mask->sprite, pic);
  }
  Destroy(sr);  // a missing view leaves the mask as it was
  w.Frame();
  EXPECT_EQ(mask->sprite, "");
}

TEST(UlvaneDoor, TheLogoDrawsJustAboveTheDoorOnTheCharacterLayer) {
  World w;
  GameObject* o = w.CreateObject("Door");
  SpriteRenderer* door = w.CreateObject("DoorPic", o)->AddComponent<SpriteRenderer>();
  SpriteRenderer* logo = w.CreateObject("LogoPic", o)->AddComponent<SpriteRenderer>();
  door->sortingLayer = logo->sortingLayer = 3;
  door->sortingOrder = logo->sortingOrder = 10;
  UlvaneDoor* u = o->AddComponent<UlvaneDoor>();
  u->ulvaneDoor = Ref<SpriteRenderer>(door);
  u->ulvaneLogo = Ref<SpriteRenderer>(logo);
  u->SetOrder();
  EXPECT_EQ(door->sortingLayer, UlvaneDoor::kCharacterLayer);
  EXPECT_EQ(logo->sortingLayer, UlvaneDoor::kCharacterLayer);
  EXPECT_EQ(door->sortingOrder, -2);
  EXPECT_EQ(logo->sortingOrder, -1);
}

}  // namespace
}  // namespace vantor
