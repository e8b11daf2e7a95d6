// What a tap reaches in the real Main scene, probed on a grid of design pixels
// over the whole screen: in each state of the device (put away, shown, docked,
// seated) every control that answers a tap owns a fingertip's square (120 design
// pixels each way) of its own, its centre answers to it, and it lies on screen;
// at the size sliders' ends every control is still on screen and reachable; the
// open settings panel and the caption draw and take taps above the other controls.
#include <gtest/gtest.h>

#include "belt/character.h"
#include "content_fixture.h"
#include "device/zentab_button.h"
#include "platform/input/circle_collider_2d.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;

constexpr float kFinger = 120;  // design pixels
constexpr int kStep = 10;       // probe spacing, design pixels
constexpr int kNx = 1080 / kStep, kNy = 1920 / kStep;

const char* const kRiders[9] = {"ambrel", "corvane", "pellix", "sorin", "ulvane",
                                "wrenna", "torrak",  "jastro", "noctra"};

struct Control {
  GameObject* o = nullptr;
  Vec2 centre;  // design pixels
  Rect bounds;  // design pixels: the hit area as drawn or collided
};

class HitAreas : public ContentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadMain()) << Problems();
    if (Toggle* t = driver->toggle.get()) t->SetIsOn(false);
    world.Step(0.2);
    // Its component is there before its object is first shown.
    z = Find("Zentab")->GetComponent<Zentab>();
    ASSERT_NE(z, nullptr);
  }

  GameObject* Button(const std::string& name) const {
    for (GameObject* c : z->gameObject()->children())
      if (c->name() == name) return c;
    ADD_FAILURE() << "no button " << name;
    return z->gameObject();
  }

  Rect ScreenBounds(const Collider2D* c) const {
    const auto* box = dynamic_cast<const BoxCollider2D*>(c);
    const auto* circle = dynamic_cast<const CircleCollider2D*>(c);
    Vec2 half = box ? box->size * 0.5f : circle ? Vec2{circle->radius, circle->radius} : Vec2{};
    Vec3 a = c->transform().TransformPoint(Vec3{c->offset - half}),
         b = c->transform().TransformPoint(Vec3{c->offset + half});
    Vec2 sa = Screen(a), sb = Screen(b);
    return {std::min(sa.x, sb.x), std::min(sa.y, sb.y), std::fabs(sb.x - sa.x), std::fabs(sb.y - sa.y)};
  }

  // Every hit area and interface control that answers a tap now. The belt's
  // halves hold still while the device sits in the belt, so they answer nothing.
  std::vector<Control> Controls() const {
    std::vector<Control> out;
    Walk(world.root(), [&](GameObject* o) {
      if (!o->activeInHierarchy()) return;
      for (Collider2D* c : o->GetComponents<Collider2D>()) {
        if (!c->enabled()) continue;
        if (z->isInbelt && o->GetComponent<LinkedDragger3Objects>()) continue;
        out.push_back({o, Screen(c->WorldCenter()), ScreenBounds(c)});
      }
      for (Selectable* s : o->GetComponents<Selectable>()) {
        if (!s->IsInteractable()) continue;
        Rect r = o->GetComponent<RectTransform>()->GetWorldRect();
        out.push_back({o, r.Center(), r});
      }
    });
    return out;
  }

  // What a tap reaches at each probe point (a point at the middle of each kStep square).
  void Probe() {
    owner.assign(kNx * kNy, nullptr);
    for (int y = 0; y < kNy; ++y)
      for (int x = 0; x < kNx; ++x)
        owner[y * kNx + x] = PointerInput::Get().TargetAt({x * kStep + kStep * 0.5f, y * kStep + kStep * 0.5f}).object;
  }
  bool Answers(int x, int y, const GameObject* o) const {
    for (const GameObject* g = owner[y * kNx + x]; g; g = g->parent())
      if (g == o) return true;
    return false;
  }
  // The side, in design pixels, of the largest square of probes that all reach `o`.
  float Square(const GameObject* o) const {
    std::vector<int> run(kNx * kNy, 0);
    int best = 0;
    for (int y = 0; y < kNy; ++y)
      for (int x = 0; x < kNx; ++x) {
        if (!Answers(x, y, o)) continue;
        int v = 1;
        if (x > 0 && y > 0)
          v = 1 + std::min({run[y * kNx + x - 1], run[(y - 1) * kNx + x], run[(y - 1) * kNx + x - 1]});
        run[y * kNx + x] = v;
        best = std::max(best, v);
      }
    return float(best * kStep);
  }
  GameObject* At(Vec2 s) const { return PointerInput::Get().TargetAt(s).object; }

  void ExpectFingertipSquares(const std::string& state, const std::vector<std::string>& mustHave) {
    SCOPED_TRACE(state);
    Probe();
    std::vector<Control> cs = Controls();
    for (const std::string& name : mustHave)
      EXPECT_TRUE(std::any_of(cs.begin(), cs.end(), [&](const Control& c) { return c.o->name() == name; }))
          << name << " is among the controls";
    const Rect screen{0, 0, 1080, 1920};
    for (const Control& c : cs) {
      std::string who = c.o->Path();
      EXPECT_GE(Square(c.o), kFinger) << who;
      GameObject* got = At(c.centre);
      EXPECT_EQ(got, c.o) << who << " at its centre reaches " << (got ? got->Path() : "nothing");
      EXPECT_TRUE(screen.Contains({c.bounds.x, c.bounds.y}) &&
                  screen.Contains({c.bounds.x + c.bounds.w, c.bounds.y + c.bounds.h}))
          << who << " leaves the screen";
    }
  }

  // On screen and reachable: its centre lies on screen and some probe reaches it.
  void ExpectReachable(const std::string& state) {
    SCOPED_TRACE(state);
    Probe();
    const Rect screen{0, 0, 1080, 1920};
    for (const Control& c : Controls()) {
      EXPECT_TRUE(screen.Contains(c.centre)) << c.o->Path() << " off screen";
      EXPECT_GT(Square(c.o), 0) << c.o->Path() << " reached nowhere";
    }
  }

  void ShowDevice() {
    TapUi(Find("Canvas/ShowZentab"));
    ASSERT_TRUE(z->gameObject()->activeInHierarchy());
  }
  void PushCardIn() {
    GameObject* card = z->zentabCard.get();
    ASSERT_NE(card, nullptr);
    Drag(card, 0, -3.2f * card->transform().lossyScale().y);
    world.Step(1.3);
    ASSERT_EQ(z->zentabState, ZentabState::BeforeHenshin);
  }
  void PressAllNine() {
    for (const char* r : kRiders) {
      Tap(Button(r));
      world.Step(0.3);
    }
    ASSERT_EQ(z->zentabState, ZentabState::Wait);
  }
  // The belt on, the device shown with its card in, then docked.
  void DockWithItsCardIn() {
    Tap(Find("SetBelt"));
    world.Step(0.6);
    ShowDevice();
    PushCardIn();
    TapUi(Find("Canvas/ZentabControls/ChangeSize"));
    world.Step(0.4);
    ASSERT_EQ(z->gameObject()->parent(), z->zentabPos.get());
  }
  // Taken by its band and pushed left the way a user does: let go over the belt's centre.
  void PushIntoTheBelt() {
    Vec3 from = z->boxCollider2->WorldCenter();
    Vec3 centre = Find("Belt/Rig/Main/Center")->transform().position();
    DragFrom(from, centre.x - from.x, 0);
    world.Step(1.0);
    ASSERT_TRUE(z->isInbelt);
  }

  Zentab* z = nullptr;
  std::vector<GameObject*> owner;
};

TEST_F(HitAreas, EveryControlOwnsAFingertipInEveryStateOfTheDevice) {
  ExpectFingertipSquares("belt off, device put away", {"SetBelt", "ShowZentab", "SettingsButton", "TipsButton"});
  Tap(Find("SetBelt"));
  world.Step(0.6);
  ExpectFingertipSquares("belt on, device put away", {"Left", "Right"});
  // The rider-4 form brings its start-up dial beside the hero.
  GameObject* form = Instantiate("Prefabs/Character/Sorin", &Find("CharPos")->transform());
  ASSERT_NE(form, nullptr);
  form->GetComponent<Character>()->ChangeCharFast();
  world.Step(0.6);
  ExpectFingertipSquares("belt on, the rider-4 form with its dial", {"Left", "Right", "StartUp"});

  ShowDevice();
  ExpectFingertipSquares("shown, waiting for its card", {"ZentabCard", "HideZentab", "ChangeSize", "ambrel", "C"});
  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  ASSERT_EQ(z->gameObject()->parent(), z->zentabPos.get());
  ExpectFingertipSquares("docked, waiting for its card", {"ZentabCard", "ambrel", "C", "Left", "Right"});
  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  PushCardIn();
  ExpectFingertipSquares("shown", {"ambrel", "noctra", "vantor", "F", "C"});

  TapUi(Find("Canvas/ZentabControls/ChangeSize"));
  world.Step(0.4);
  ASSERT_EQ(z->gameObject()->parent(), z->zentabPos.get());
  ExpectFingertipSquares("docked", {"Zentab", "ambrel", "noctra", "vantor", "F", "C", "Left", "Right"});

  PressAllNine();
  PushIntoTheBelt();
  world.Step(1.0);
  ExpectFingertipSquares("seated", {"ambrel", "noctra", "vantor", "F", "C", "TessilIcon"});

  // A card chosen for the seated device's form sits in the belt's slot, clear of the device.
  TapUi(Find("Canvas/TessilIcon"));
  world.Step(0.3);
  GameObject* entry = nullptr;
  for (CardIniter* c : AllOf<CardIniter>(Find("Canvas/TessilPanel"))) entry = entry ? entry : c->gameObject();
  ASSERT_NE(entry, nullptr);
  TapUi(entry->children().front());
  world.Step(0.5);
  ASSERT_NE(driver->curCard.get(), nullptr);
  ExpectFingertipSquares("seated, a card above the belt", {driver->curCard->name()});
  EXPECT_EQ(Problems(), "");
}

TEST_F(HitAreas, NeighbouringButtonsSplitTheDeviceBetweenThem) {
  DockWithItsCardIn();
  // Docked, the twelve cells tile the face below the band.
  std::vector<GameObject*> buttons;
  for (const char* r : kRiders) buttons.push_back(Button(r));
  for (const char* k : {"vantor", "F", "C"}) buttons.push_back(Button(k));
  for (GameObject* b : buttons) {
    SCOPED_TRACE(b->name());
    Rect cell = ScreenBounds(b->GetComponent<BoxCollider2D>());
    EXPECT_GE(cell.w, kFinger);
    EXPECT_GE(cell.h, kFinger);
    // Just inside each edge of its cell it still answers, just outside a neighbour or the band does.
    Vec2 c = cell.Center();
    for (Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
      Vec2 inside = c + Vec2{d.x * (cell.w / 2 - 3), d.y * (cell.h / 2 - 3)};
      Vec2 outside = c + Vec2{d.x * (cell.w / 2 + 3), d.y * (cell.h / 2 + 3)};
      EXPECT_EQ(At(inside), b);
      EXPECT_NE(At(outside), b);
    }
  }
}

TEST_F(HitAreas, AtTheSizeSlidersEndsEveryControlStaysOnScreenAndReachable) {
  DockWithItsCardIn();
  Slider* belt = Find("Canvas/SettingsPanel/BeltSize")->GetComponent<Slider>();
  Slider* device = Find("Canvas/SettingsPanel/DeviceSize")->GetComponent<Slider>();
  struct Sizes {
    float belt, device;
  };
  const Sizes ends[] = {{belt->minValue, device->minValue},
                        {belt->maxValue, device->maxValue},
                        {belt->minValue, device->maxValue},
                        {belt->maxValue, device->minValue}};
  for (const Sizes& s : ends) {
    belt->SetValue(s.belt);
    device->SetValue(s.device);
    ExpectReachable("docked, belt " + std::to_string(s.belt) + ", device " + std::to_string(s.device));
  }
  PressAllNine();
  PushIntoTheBelt();
  for (const Sizes& s : ends) {
    belt->SetValue(s.belt);
    device->SetValue(s.device);
    ExpectReachable("seated, belt " + std::to_string(s.belt) + ", device " + std::to_string(s.device));
  }
}

TEST_F(HitAreas, TheOpenSettingsPanelAndTheCaptionAreAboveEveryOtherControl) {
  Tap(Find("SetBelt"));
  world.Step(0.6);
  ShowDevice();
  TapUi(Find("Canvas/SettingsButton"));
  GameObject* video = Find("Canvas/SettingsPanel/VideoToggle");
  ASSERT_TRUE(video->activeInHierarchy());
  // The device's controls lie under the switch.
  Rect sw = video->GetComponent<RectTransform>()->GetWorldRect();
  for (const char* under : {"Canvas/ZentabControls/HideZentab", "Canvas/ZentabControls/ChangeSize"}) {
    Rect r = Find(under)->GetComponent<RectTransform>()->GetWorldRect();
    EXPECT_TRUE(r.x < sw.x + sw.w && sw.x < r.x + r.w && r.y < sw.y + sw.h && sw.y < r.y + r.h) << under;
  }
  bool was = video->GetComponent<Toggle>()->isOn;
  for (Vec2 at : {sw.Center(), Vec2{sw.x + 20, sw.y + 20}, Vec2{sw.x + sw.w - 20, sw.y + 20}}) {
    EXPECT_EQ(At(at), video);
    TapAt(at);
    EXPECT_NE(video->GetComponent<Toggle>()->isOn, was) << "the tap reached the switch";
    was = video->GetComponent<Toggle>()->isOn;
  }
  EXPECT_TRUE(z->gameObject()->activeSelf()) << "the device was not put away";

  // Drawn in hierarchy order: the panel and the caption come after every control
  // outside them, the panel last of all.
  GameObject* canvas = Find("Canvas");
  auto index = [&](GameObject* o) {
    while (o->parent() != canvas) o = o->parent();
    const auto& kids = canvas->children();
    return int(std::find(kids.begin(), kids.end(), o) - kids.begin());
  };
  int panel = index(Find("Canvas/SettingsPanel")), caption = index(Find("Canvas/CaptionHolder"));
  EXPECT_GT(panel, caption);
  for (Selectable* s : AllOf<Selectable>(canvas)) {
    int i = index(s->gameObject());
    if (i == panel || i == caption || s->gameObject()->name() == "SettingsButton") continue;
    EXPECT_LT(i, caption) << s->gameObject()->Path();
  }
}

}  // namespace
}  // namespace vantor
