// Pointer delivery: which object a press reaches, the hooks it gets over a
// press-drag-release, the two target sources and the per-frame button state.
#include <gtest/gtest.h>

#include <algorithm>

#include "input_test_util.h"
#include "platform/core/log.h"

namespace vt::testing {
namespace {

using Events = std::vector<std::string>;

class PointerTest : public InputFixture {
 protected:
  void Down(Vec2 w, int id = 0) { input->PointerDown(Screen(w), id); }
  void Move(Vec2 w, int id = 0) { input->PointerMove(Screen(w), id); }
  void Up(Vec2 w, int id = 0) { input->PointerUp(Screen(w), id); }
  void Frame() { world->Frame(1.0f / 60.0f); }
  static void Sprite(GameObject* o, int layer, int order) {
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sortingLayer = layer;
    s->sortingOrder = order;
  }
};

// ---------------------------------------------------------------- top-most

struct StackCase {
  const char* what;
  int layerA, orderA;
  float zA;
  int layerB, orderB;
  float zB;
  const char* top;
};

TEST_F(PointerTest, TopMostIsHighestLayerThenOrderThenNearest) {
  const StackCase cases[] = {
      {"higher order wins", 0, 1, 0, 0, 2, 0, "B"},
      {"layer beats order", 1, 0, 0, 0, 9, 0, "A"},
      {"equal sort: smaller z is nearer", 0, 0, -1, 0, 0, 2, "A"},
      {"sort beats z", 0, 3, 5, 0, 0, -5, "A"},
      {"negative orders compare too", 0, -2, 0, 0, -1, 0, "B"},
  };
  for (const StackCase& c : cases) {
    GameObject* a = Box("A", {0, 0, c.zA}, {2, 2});
    GameObject* b = Box("B", {0, 0, c.zB}, {2, 2});
    Sprite(a, c.layerA, c.orderA);
    Sprite(b, c.layerB, c.orderB);
    GameObject* top = input->SceneObjectAt(Screen({0.5f, 0.5f}));
    ASSERT_NE(top, nullptr) << c.what;
    EXPECT_EQ(top->name(), c.top) << c.what;
    world->Destroy(a);
    world->Destroy(b);
  }
}

TEST_F(PointerTest, SpriteOnAParentSortsItsChildsHitArea) {
  GameObject* card = world->CreateObject("Card");
  Sprite(card, 0, 10);
  Box("Face", {0, 0, 0}, {2, 2}, card);  // no sprite of its own
  GameObject* table = Box("Table", {0, 0, -5}, {8, 8});
  Sprite(table, 0, 1);
  ASSERT_NE(input->SceneObjectAt(Screen({0, 0})), nullptr);
  EXPECT_EQ(input->SceneObjectAt(Screen({0, 0}))->name(), "Face");
  EXPECT_EQ(input->SceneObjectAt(Screen({3, 3}))->name(), "Table");
  EXPECT_EQ(input->SceneObjectAt(Screen({9, 9})), nullptr);
  (void)table;
}

TEST_F(PointerTest, CameraMovesTheView) {
  Box("Target", {0, 0, 0}, {1, 1});
  EXPECT_NE(input->SceneObjectAt(Screen({0, 0})), nullptr);
  camera->transform().SetPosition({3, 0, -10});  // a shake or pan
  EXPECT_EQ(input->SceneObjectAt(Screen({0, 0})), nullptr);
  EXPECT_NE(input->SceneObjectAt(Screen({-3, 0})), nullptr);
}

// ---------------------------------------------------------------- delivery

TEST_F(PointerTest, PressDragReleaseOverTheSameObjectClicks) {
  GameObject* knob = Box("Knob", {0, 0, 0}, {2, 2});
  Box("Other", {4, 0, 0}, {2, 2});
  Down({0, 0});
  EXPECT_TRUE(events.empty()) << "nothing is delivered before the frame's input step";
  Frame();
  EXPECT_EQ(events, (Events{"Knob:enter", "Knob:down", "Knob:mousedown"}));
  events.clear();

  Move({0.5f, 0});
  Move({4, 0});  // onto Other: drags stay with the pressed object
  Frame();
  EXPECT_EQ(events, (Events{"Knob:drag", "Other:enter", "Knob:drag"}));
  events.clear();

  Move({0.2f, 0});
  Up({0.2f, 0});
  Frame();
  EXPECT_EQ(events, (Events{"Knob:enter", "Knob:drag", "Knob:up", "Knob:click"}));

  auto& data = knob->GetComponent<HookRecorder>()->data;
  const PointerEventData& up = data.back();
  EXPECT_FLOAT_EQ(up.position.x, 560);
  EXPECT_FLOAT_EQ(up.pressPosition.x, 540);
  EXPECT_NEAR(up.worldPosition.x, 0.2f, 1e-4);
  EXPECT_NEAR(up.worldPosition.y, 0, 1e-4);
  EXPECT_FLOAT_EQ(up.worldPosition.z, 0);
  const PointerEventData& secondDrag = data[3];  // enter, down, drag, drag, ...
  EXPECT_FLOAT_EQ(secondDrag.delta.x, 350);      // from 0.5 to 4 world units
}

TEST_F(PointerTest, ReleaseElsewhereGivesUpButNoClick) {
  Box("Knob", {0, 0, 0}, {2, 2});
  Box("Other", {4, 0, 0}, {2, 2});
  Down({0, 0});
  Frame();
  events.clear();
  Up({4, 0});
  Frame();
  EXPECT_EQ(events, (Events{"Knob:up"}));
}

TEST_F(PointerTest, PressOnEmptySpaceReachesNobody) {
  Box("Knob", {0, 0, 0}, {2, 2});
  Down({5, 5});
  Move({0, 0});  // sliding onto the object does not make it pressed
  Up({0, 0});
  Frame();
  EXPECT_EQ(events, (Events{"Knob:enter"}));
}

TEST_F(PointerTest, ObjectDestroyedByItsOwnPressGetsNothingMore) {
  struct Vanisher : HookRecorder {
    void OnPointerDown(const PointerEventData& d) override {
      HookRecorder::OnPointerDown(d);
      vt::Destroy(gameObject());
    }
  };
  GameObject* o = world->CreateObject("Vanisher");
  o->AddComponent<BoxCollider2D>()->size = {2, 2};
  o->AddComponent<Vanisher>()->out = &events;
  o->AddComponent<HookRecorder>()->out = &events;  // the second component is skipped too
  Down({0, 0});
  Move({0.5f, 0});
  Up({0.5f, 0});
  Frame();
  EXPECT_EQ(events, (Events{"Vanisher:enter", "Vanisher:enter", "Vanisher:down"}));
}

TEST_F(PointerTest, DisabledComponentsGetNoHooks) {
  GameObject* o = Box("Knob", {0, 0, 0}, {2, 2});
  auto* quiet = o->AddComponent<HookRecorder>();
  std::vector<std::string> quietEvents;
  quiet->out = &quietEvents;
  quiet->SetEnabled(false);
  Down({0, 0});
  Up({0, 0});
  Frame();
  EXPECT_EQ(events.size(), 5u);
  EXPECT_TRUE(quietEvents.empty());
}

// ---------------------------------------------------------------- sources

class SourceTest : public PointerTest {
 protected:
  void SetUp() override {
    PointerTest::SetUp();
    Box("Scene", {0, 0, 0}, {4, 4});
    GameObject* ui = world->CreateObject("Button");
    button = ui->AddComponent<HookRecorder>();
    button->out = &events;
    // The interface covers the left half of the screen.
    input->uiHitTest = [this](Vec2 screen) -> Component* { return screen.x < 540 ? button : nullptr; };
  }
  Events Tap(Vec2 w) {
    events.clear();
    Down(w);
    Up(w);
    Frame();
    return events;
  }
  HookRecorder* button = nullptr;
};

TEST_F(SourceTest, InterfaceElementTakesThePressFromTheScene) {
  EXPECT_EQ(Tap({-1, 0}), (Events{"Button:enter", "Button:down", "Button:up", "Button:click"}))
      << "no OnMouseDown for an interface element, nothing for the scene object below";
  EXPECT_EQ(Tap({1, 0}), (Events{"Scene:enter", "Scene:down", "Scene:mousedown", "Scene:up", "Scene:click"}));
  EXPECT_TRUE(input->TargetAt(Screen({-1, 0})).isInterface);
}

struct SwitchCase {
  bool ui, scene;
  const char* leftTarget;   // over the interface element and the scene object
  const char* rightTarget;  // over the scene object only
};

TEST_F(SourceTest, SwitchingSourcesOff) {
  const SwitchCase cases[] = {
      {true, true, "Button", "Scene"},
      {false, true, "Scene", "Scene"},
      {true, false, "Button", ""},
      {false, false, "", ""},
  };
  for (const SwitchCase& c : cases) {
    input->uiEnabled = c.ui;
    input->sceneEnabled = c.scene;
    std::string what = std::string("ui ") + (c.ui ? "on" : "off") + ", scene " + (c.scene ? "on" : "off");
    Events left = Tap({-1, 0});
    Events right = Tap({1, 0});
    EXPECT_EQ(left.empty() ? "" : left[0].substr(0, left[0].find(':')), c.leftTarget) << what;
    EXPECT_EQ(right.empty() ? "" : right[0].substr(0, right[0].find(':')), c.rightTarget) << what;
    // The button state does not depend on who gets the press.
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << what;
  }
}

// The switches belong to a world: a new one starts with both on, and neither
// world's switches move the other's.
TEST_F(SourceTest, EachWorldHasItsOwnSwitches) {
  input->uiEnabled = false;
  input->sceneEnabled = false;
  {
    World other;
    PointerInput& otherInput = PointerInput::Get();
    ASSERT_NE(&otherInput, input);
    EXPECT_TRUE(otherInput.uiEnabled);
    EXPECT_TRUE(otherInput.sceneEnabled);
    otherInput.uiEnabled = true;
    otherInput.sceneEnabled = false;
  }
  EXPECT_EQ(&PointerInput::Get(), input);
  EXPECT_FALSE(input->uiEnabled);
  EXPECT_FALSE(input->sceneEnabled);
  EXPECT_TRUE(Tap({-1, 0}).empty()) << "both sources still off here";
  world.reset();
  world = std::make_unique<World>();
  EXPECT_TRUE(PointerInput::Get().uiEnabled);
  EXPECT_TRUE(PointerInput::Get().sceneEnabled);
}

// ---------------------------------------------------------------- button state

TEST_F(PointerTest, WentDownAndWentUpLastOneFrame) {
  struct Row {
    bool down, held, up;
  };
  auto now = [] { return Row{Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)}; };
  auto expect = [&](Row want, const char* when) {
    Row r = now();
    EXPECT_EQ(r.down, want.down) << when;
    EXPECT_EQ(r.held, want.held) << when;
    EXPECT_EQ(r.up, want.up) << when;
  };
  Frame();
  expect({false, false, false}, "idle");
  input->PointerDown({100, 200});
  Frame();
  expect({true, true, false}, "press frame");
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 200, 0}));
  Frame();
  expect({false, true, false}, "held");
  input->PointerMove({150, 250});
  input->PointerUp({150, 250});
  Frame();
  expect({false, false, true}, "release frame");
  EXPECT_EQ(Input::mousePosition(), (Vec3{150, 250, 0}));
  Frame();
  expect({false, false, false}, "after release");

  input->PointerDown({1, 1});
  input->PointerUp({1, 1});
  Frame();
  expect({true, false, true}, "press and release within one frame");
  EXPECT_FALSE(Input::GetMouseButtonDown(1)) << "only the primary button exists";
}

TEST_F(PointerTest, UpdateSeesTheFramesPress) {
  struct Poller : Component {
    int downs = 0;
    void Update() override { downs += Input::GetMouseButtonDown(0); }
  };
  auto* p = world->CreateObject("Poller")->AddComponent<Poller>();
  input->PointerDown({10, 10});
  Frame();
  Frame();
  EXPECT_EQ(p->downs, 1);
}

TEST_F(PointerTest, SecondPointerCountsOnlyWithMultiTouch) {
  Box("Knob", {0, 0, 0}, {2, 2});
  world->multiTouchEnabled = false;
  Down({0, 0}, 1);
  Up({0, 0}, 1);
  Frame();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(Input::GetMouseButtonDown(0));

  world->multiTouchEnabled = true;
  Down({0, 0}, 1);
  Frame();
  EXPECT_EQ(events, (Events{"Knob:enter", "Knob:down", "Knob:mousedown"}));
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "the mouse buttons follow pointer 0";
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(PointerTest, LiftedFingerLeavesNothingHovering) {
  Box("Knob", {0, 0, 0}, {2, 2});
  for (int i = 0; i < 2; ++i) {
    input->PointerDown(Screen({0, 0}), 0, true);
    input->PointerUp(Screen({0, 0}), 0, true);
  }
  Frame();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Knob:enter"), 2);
  events.clear();
  // A mouse stays where it was: no second enter.
  Down({0, 0});
  Up({0, 0});
  Down({0, 0});
  Up({0, 0});
  Frame();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Knob:enter"), 1);
}

TEST_F(PointerTest, NoCameraMeansNoSceneTargets) {
  Box("Knob", {0, 0, 0}, {2, 2});
  world->Destroy(camera->gameObject());
  LogCapture log;
  Down({0, 0});
  Up({0, 0});
  Frame();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

}  // namespace
}  // namespace vt::testing
