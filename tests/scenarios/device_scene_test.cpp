// The completion device in the real Main scene, driven through the real input
// path: its controls show, dock and put it away; every button takes a tap at
// its own face; its card and the device itself stay where they were pushed;
// and the whole road ends with the hero completed, the device seated beside
// the belt's body and two summoned riders in their places.
#include "content_fixture.h"
#include "device/zentab_button.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/ui/slider.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;

const char* const kButtons[12] = {"ambrel", "corvane", "pellix", "sorin",  "ulvane", "wrenna",
                                  "torrak", "jastro",  "noctra", "vantor", "F",      "C"};

class DeviceScene : public ContentTest {
 protected:
  // The Main scene with videos off and the device shown by its own control.
  void SetUp() override {
    ASSERT_TRUE(LoadMain()) << Problems();
    if (Toggle* t = driver->toggle.get()) t->SetIsOn(false);
    world.Step(0.2);
    TapUi(Find("Canvas/ShowZentab"));
    z = Zentab::instance.get();
    ASSERT_NE(z, nullptr);
    ASSERT_TRUE(z->gameObject()->activeInHierarchy());
  }

  // A child of the device by name (its path changes as it docks).
  GameObject* Button(const std::string& name) const {
    for (GameObject* c : z->gameObject()->children())
      if (c->name() == name) return c;
    ADD_FAILURE() << "no button " << name;
    return z->gameObject();
  }
  // The button's own press animation started since the last call for it.
  bool Pressed(const std::string& name) {
    Animator* a = Button(name)->children().front()->GetComponent<Animator>();
    bool started = a->IsPlaying() && a->currentClip() == "Anim/Zentab/press";
    a->Stop();
    return started;
  }
  void PushCardIn() {
    GameObject* card = z->zentabCard.get();
    ASSERT_NE(card, nullptr);
    Drag(card, 0, -3.2f);
    world.Step(1.3);
  }
  // The world rectangle a sprite covers (axis-aligned, no rotation).
  static Rect Bounds(GameObject* o) {
    Vec2 size = PngSize(o->GetComponent<SpriteRenderer>()->sprite) * 0.01f;
    Vec3 s = o->transform().lossyScale();
    Vec3 p = o->transform().position();
    return {p.x - size.x * s.x / 2, p.y - size.y * s.y / 2, size.x * s.x, size.y * s.y};
  }

  static bool Inside(const Rect& r, const Rect& outer) {
    return outer.Contains({r.x, r.y}) && outer.Contains({r.x + r.w, r.y + r.h});
  }

  Zentab* z = nullptr;
};

TEST_F(DeviceScene, EveryPartTheDeviceReadsIsWired) {
  ASSERT_EQ(z->zentabbuttons.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(z->zentabbuttons[i]) << i;
    EXPECT_EQ(z->zentabbuttons[i]->name(), kButtons[i]) << "rider " << i;
    EXPECT_EQ(z->zentabbuttons[i]->kbuttonType, KbuttonType::normal);
    EXPECT_TRUE(HasTemplate(z->zentabbuttons[i]->Chars)) << kButtons[i];
    EXPECT_TRUE(z->zentabbuttons[i]->animator && z->zentabbuttons[i]->animator->HasTrigger("press"));
  }
  for (const char* r : {"ambrel", "jastro"}) EXPECT_TRUE(HasTemplate(Button(r)->GetComponent<ZentabButton>()->Chars2));
  struct Key {
    const Ref<ZentabButton>& b;
    const char* name;
    KbuttonType kind;
  };
  for (const Key& k : {Key{z->vantorButton, "vantor", KbuttonType::vantor}, Key{z->fButton, "F", KbuttonType::F},
                       Key{z->cButton, "C", KbuttonType::C}}) {
    ASSERT_TRUE(k.b) << k.name;
    EXPECT_EQ(k.b->name(), k.name);
    EXPECT_EQ(k.b->kbuttonType, k.kind) << k.name;
  }
  EXPECT_TRUE(z->vantorButton->animator1 && z->vantorButton->animator1->HasTrigger("press"));
  ASSERT_EQ(z->PosList.size(), 9u);
  for (auto& p : z->PosList) EXPECT_TRUE(p && p->children().empty());
  EXPECT_TRUE(HasTemplate(z->zentabCardPre));
  EXPECT_TRUE(HasTemplate(z->Keffect1));
  for (auto* r : {&z->zentabPos, &z->cardPos, &z->vantorDriverMain, &z->vantorDriverLeft, &z->vantorDriverRight,
                  &z->vantorDriverCenter})
    EXPECT_TRUE(*r);
  EXPECT_TRUE(z->zentabDrag && z->boxCollider2 && z->zentab0);
  EXPECT_TRUE(z->vantorDriverLeft->GetComponent<LinkedDragger3Objects>());
  EXPECT_TRUE(z->vantorDriverRight->GetComponent<LinkedDragger3Objects>());
  struct Trigger {
    const Ref<Animator>& a;
    const char* trigger;
  };
  for (const Trigger& t : {Trigger{z->EnterLight, "enter"}, Trigger{z->sss, "sss"}, Trigger{z->InitLight, "init"},
                           Trigger{z->InBeltLightAni, "press"}, Trigger{z->InBeltLightAni1, "press"},
                           Trigger{z->vkbg, "open"}, Trigger{z->vkbg, "close"}, Trigger{driver->animator, "exit"},
                           Trigger{driver->animator, "k"}, Trigger{driver->lightAnimator, "flash"}})
    EXPECT_TRUE(t.a && t.a->HasTrigger(t.trigger)) << t.trigger;
  EXPECT_EQ(driver->zentab.get(), z);
}

TEST_F(DeviceScene, ItsControlsShowDockAndPutItAway) {
  EXPECT_EQ(z->zentabState, ZentabState::BeforeInsert);
  EXPECT_FALSE(Find("Canvas/ShowZentab")->activeSelf());
  EXPECT_TRUE(Find("Canvas/ZentabControls")->activeSelf());
  ASSERT_NE(z->zentabCard.get(), nullptr);
  EXPECT_EQ(z->zentabCard->parent(), z->cardPos.get());

  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  EXPECT_EQ(z->gameObject()->parent(), z->zentabPos.get()) << "docked";
  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  EXPECT_NE(z->gameObject()->parent(), z->zentabPos.get()) << "undocked again";
  EXPECT_LT(z->transform().position().Length(), 1e-3) << "at the origin";

  TapUi(Find("Canvas/ZentabControls/HideZentab"));
  EXPECT_FALSE(z->gameObject()->activeSelf());
  EXPECT_FALSE(driver->isShowingZentab);
  EXPECT_TRUE(Find("Canvas/ShowZentab")->activeSelf());
  EXPECT_FALSE(Find("Canvas/ZentabControls")->activeSelf());
  EXPECT_EQ(Problems(), "");
}

TEST_F(DeviceScene, EveryButtonTakesATapAtItsOwnFaceAndNoOther) {
  PushCardIn();
  ASSERT_EQ(z->zentabState, ZentabState::BeforeHenshin);
  for (const char* b : kButtons) Pressed(b);
  for (const char* b : kButtons) {
    SCOPED_TRACE(b);
    GameObject* o = Button(b);
    Vec2 size = o->GetComponent<BoxCollider2D>()->size;
    // The centre, and a point just inside the corner of its hit area.
    for (Vec3 at : {o->transform().position(), o->transform().TransformPoint({size.x * 0.4f, -size.y * 0.4f, 0})}) {
      TapAt(Screen(at));
      for (const char* other : kButtons) EXPECT_EQ(Pressed(other), std::string(other) == b) << other;
      // Never all nine: the device keeps taking presses in the same state.
      for (auto& r : z->zentabbuttons) r->havePress = false;
    }
    // Its light picture sits on its face.
    Rect lit = Bounds(o);
    EXPECT_TRUE(lit.Contains(o->transform().position().xy()));
    EXPECT_LT(lit.w * lit.h, Bounds(z->gameObject()).w * Bounds(z->gameObject()).h / 4) << "one button's light";
  }
  // The band above the buttons, where the device is taken, presses nothing.
  TapAt(Screen(z->boxCollider2->WorldCenter()));
  for (const char* b : kButtons) EXPECT_FALSE(Pressed(b)) << b;
}

// A rider pressed on the way to the nine keeps a faint dot after its flash has
// faded; the dots go with the press flags: on C in Wait, when the device is shown
// again and when the transformation starts. The lights themselves do as before.
TEST_F(DeviceScene, RidersPressedOnTheWayToTheNineKeepAFaintDot) {
  auto dot = [&](const char* name) {
    for (GameObject* c : Button(name)->children())
      if (c->name() == "Mark") return c->GetComponent<SpriteRenderer>()->alpha();
    ADD_FAILURE() << "no mark on " << name;
    return -1.0f;
  };
  auto expectDots = [&](const std::set<std::string>& on, const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < 9; ++i) {
      float a = dot(kButtons[i]);
      if (on.count(kButtons[i])) {
        EXPECT_GT(a, 0.2f) << kButtons[i];
        EXPECT_LT(a, 0.8f) << kButtons[i] << " is faint";
      } else {
        EXPECT_EQ(a, 0) << kButtons[i];
      }
    }
  };
  for (const char* r : {"vantor", "F", "C"})
    for (GameObject* c : Button(r)->children()) EXPECT_NE(c->name(), "Mark") << r << " marks nothing";

  expectDots({}, "shown, before the card");
  PushCardIn();
  Tap(Button("ambrel"));
  Tap(Button("torrak"));
  Tap(Button("ambrel"));
  world.Step(2.0);
  EXPECT_EQ(Button("ambrel")->GetComponent<ZentabButton>()->Level(), 0) << "the flash has faded as before";
  expectDots({"ambrel", "torrak"}, "two pressed, one twice");

  for (int i = 0; i < 9; ++i) Tap(Button(kButtons[i]));
  world.Step(0.1);
  ASSERT_EQ(z->zentabState, ZentabState::Wait);
  expectDots({kButtons, kButtons + 9}, "all nine");
  Tap(Button("C"));
  world.Step(0.1);
  ASSERT_EQ(z->zentabState, ZentabState::BeforeHenshin);
  expectDots({}, "cancelled in Wait");

  Tap(Button("noctra"));
  world.Step(0.1);
  expectDots({"noctra"}, "pressed after the cancel");
  TapUi(Find("Canvas/ZentabControls/HideZentab"));
  TapUi(Find("Canvas/ShowZentab"));
  world.Step(0.1);
  expectDots({}, "shown again");

  PushCardIn();
  for (int i = 0; i < 9; ++i) Tap(Button(kButtons[i]));
  world.Step(0.1);
  expectDots({kButtons, kButtons + 9}, "all nine again");
  Tap(Button("vantor"));
  world.Step(0.1);
  ASSERT_EQ(z->zentabState, ZentabState::Henshining);
  expectDots({}, "transforming");
}

TEST_F(DeviceScene, TheCardPushedInStaysInAndACardLeftShortComesBack) {
  GameObject* card = z->zentabCard.get();
  ASSERT_NE(card, nullptr);
  Vec3 rest = card->transform().position();
  Drag(card, 0, -1.0f);
  world.Step(1.0);
  EXPECT_LT(Vec3::Distance(card->transform().position(), rest), 0.02f) << "short of the slot: back to its rest";
  EXPECT_EQ(z->zentabState, ZentabState::BeforeInsert);

  PushCardIn();
  EXPECT_EQ(Count("Audio/Zentab/enter"), 1);
  EXPECT_EQ(z->zentabState, ZentabState::BeforeHenshin);
  EXPECT_NEAR(card->transform().localPosition().y, -2.7f, 0.01f) << "stays in the slot";
  // Behind the device's face, but for the edge above it.
  Rect body = Bounds(z->gameObject()), c = Bounds(card);
  EXPECT_GT(c.y + c.h, body.y + body.h);
  EXPECT_LT(c.y + c.h - (body.y + body.h), 0.3f);
  EXPECT_EQ(Problems(), "");
}

// The road: nine riders, the hero button, the device docks and the hero is
// completed; pushed left into the belt it seats and the belt's body moves aside;
// two riders chosen and F summon them into the first two places.
TEST_F(DeviceScene, TheRoadEndsWithTheDeviceSeatedAndTwoRidersSummoned) {
  Tap(Find("SetBelt"));
  world.Step(0.6);
  PushCardIn();
  for (int i = 0; i < 9; ++i) {
    Tap(Button(kButtons[i]));
    world.Step(0.3);
  }
  ASSERT_EQ(z->zentabState, ZentabState::Wait);
  Tap(Button("vantor"));
  world.Step(1.7);
  EXPECT_EQ(z->gameObject()->parent(), z->zentabPos.get()) << "docked at 1.4 s";
  world.Step(3.3);
  ASSERT_NE(driver->curChar.get(), nullptr);
  EXPECT_EQ(driver->curChar->name(), "VantorK");
  world.Step(5);
  ASSERT_EQ(z->zentabState, ZentabState::AfterHenshin);

  // Docked on screen, beside the belt.
  Rect view{-5.4f, -9.6f, 10.8f, 19.2f};
  Rect docked = Bounds(z->gameObject());
  EXPECT_TRUE(Inside(docked, view));

  // Taken by the lower edge of its band and pushed a little downwards: the finger
  // slides into the top row's buttons on the way and, past the seat, over them,
  // and the push chooses none of them.
  Vec2 band = z->boxCollider2->size;
  Vec3 grab = z->transform().TransformPoint(Vec3{z->boxCollider2->offset} + Vec3{band.x * 0.35f, -band.y * 0.45f, 0});
  DragFrom(grab, -6.0f, -0.3f);
  world.Step(1.0);
  ASSERT_TRUE(z->isInbelt);
  EXPECT_TRUE(z->readyList.empty());
  EXPECT_EQ(Count("Audio/Zentab/inbelt"), 1);
  EXPECT_NEAR(z->transform().localPosition().x, z->zentabDrag->min, 0.01f) << "stays in its seat";
  EXPECT_NEAR(Find("Belt/Rig/Main")->transform().localPosition().x, -13.37f, 0.01f);
  Rect seated = Bounds(z->gameObject());
  EXPECT_TRUE(Inside(seated, view));
  // Beside the belt's body, not over its lens.
  Rect lens = Bounds(Find("Belt/Rig/Main/Center"));
  EXPECT_GE(seated.x, lens.x + lens.w);

  // A finger that goes down on a button and slides on presses what it enters.
  DragFrom(Button("corvane")->transform().position(),
           Button("ambrel")->transform().position().x - Button("corvane")->transform().position().x, 0);
  ASSERT_EQ(z->readyList.size(), 2u);
  EXPECT_EQ(z->readyList[1]->name(), "ambrel");
  Tap(Button("F"));
  world.Step(10);
  ASSERT_EQ(z->PosList[0]->children().size(), 1u);
  EXPECT_EQ(z->PosList[0]->children().front()->name(), "Corvane");
  ASSERT_EQ(z->PosList[1]->children().size(), 1u);
  EXPECT_EQ(z->PosList[1]->children().front()->name(), "Ambrel");
  EXPECT_EQ(z->zentabState, ZentabState::AfterHenshin);
  EXPECT_EQ(Problems(), "");
}

// The push a user makes: taken by its band, let go over the belt's centre. Half
// of it springs back to the dock; all of it seats the device, and the belt's body
// moves aside just enough, both staying on screen.
TEST_F(DeviceScene, APushLetGoOverTheBeltsCentreSeatsTheDevice) {
  Tap(Find("SetBelt"));
  world.Step(0.6);
  PushCardIn();
  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  ASSERT_EQ(z->gameObject()->parent(), z->zentabPos.get());
  const Rect view{-5.4f, -9.6f, 10.8f, 19.2f};
  GameObject* body = Find("Belt/Rig/Main/Body");
  EXPECT_TRUE(Inside(Bounds(z->gameObject()), view)) << "docked";
  EXPECT_TRUE(Inside(Bounds(body), view)) << "the belt beside it";

  Vec3 rest = z->transform().position();
  Vec3 band = z->boxCollider2->WorldCenter();
  float toCentre = Find("Belt/Rig/Main/Center")->transform().position().x - band.x;
  DragFrom(band, toCentre / 2, 0);
  world.Step(1.0);
  EXPECT_FALSE(z->isInbelt);
  EXPECT_LT(Vec3::Distance(z->transform().position(), rest), 0.02f) << "half a push springs back";

  DragFrom(band, toCentre, 0);
  world.Step(1.0);
  ASSERT_TRUE(z->isInbelt);
  Rect seated = Bounds(z->gameObject()), lens = Bounds(Find("Belt/Rig/Main/Center"));
  EXPECT_TRUE(Inside(seated, view));
  EXPECT_TRUE(Inside(Bounds(body), view)) << "the moved belt";
  EXPECT_GE(seated.x, lens.x + lens.w) << "beside the lens";
  EXPECT_LT(seated.x - (lens.x + lens.w), 0.3f) << "close beside it";
  EXPECT_EQ(Problems(), "");
}

TEST_F(DeviceScene, TheDeviceSizeScalesTheDockAboutTheSeat) {
  GameObject* dock = Find("ZentabDock");
  Vec3 seat = dock->transform().position();
  float reach = z->zentabPos->transform().position().x - seat.x;
  float full = z->zentabPos->transform().lossyScale().x;
  Find("Canvas/SettingsPanel/DeviceSize")->GetComponent<Slider>()->SetValue(0.8f);
  EXPECT_NEAR(z->zentabPos->transform().lossyScale().x, full * 0.8f, 1e-4);
  EXPECT_LT(Vec3::Distance(dock->transform().position(), seat), 1e-4) << "the seat keeps its place";
  EXPECT_NEAR(z->zentabPos->transform().position().x - seat.x, reach * 0.8f, 1e-3) << "the dock moves in";
}

}  // namespace
}  // namespace vantor
