// The world-space linked side draggers: offsets from the press, the drag
// followed every frame while held, the centre's angle, end events.
#include "input/linked_drag_controller_2d.h"

#include <gtest/gtest.h>

#include "drag_test_util.h"
#include "platform/resources/scene_io.h"

namespace vantor::testing {

using namespace vt;
namespace {

// Left side under a scaled holder (world x is what moves), centre and right at
// the scene root; the controller sits on the side named by `on`.
class SideDraggerTest : public DragFixture {
 protected:
  enum class On { Right, Left, Center };

  LinkedDragController2D* Build(On on = On::Right) {
    GameObject* holder = w.CreateObject("Holder");
    holder->transform().SetPosition({0.5f, 0, 0});
    holder->transform().SetLocalScale({2, 2, 1});
    leftObj = w.CreateObject("Left", holder);
    leftObj->transform().SetPosition({-1.5f, 1, 0.5f});  // not the mirror of the right
    centerObj = w.CreateObject("Center");
    centerObj->transform().SetPosition({0, 1, 0});
    rightObj = w.CreateObject("Right");
    rightObj->transform().SetPosition({2, 1, -0.25f});
    GameObject* host = on == On::Right ? rightObj : on == On::Left ? leftObj : centerObj;
    host->AddComponent<BoxCollider2D>()->size = {1, 1};
    auto* c = host->AddComponent<LinkedDragController2D>();
    c->leftObj = leftObj;
    c->centerObj = centerObj;
    c->rightObj = rightObj;
    return c;
  }
  static Vec3 WorldOf(GameObject* o) { return o->transform().position(); }
  float CenterAngle() const { return Signed(centerObj->transform().eulerAngles().z); }

  GameObject *leftObj = nullptr, *centerObj = nullptr, *rightObj = nullptr;
};

// The settings' defaults and their reading are in dragger_fields_test.cpp.
TEST_F(SideDraggerTest, SceneDataWiresObjectsAndEndEvents) {
  const char* scene = R"({"objects": [
    {"name": "Owner", "components": [{"type": "DragEventProbe"}]},
    {"name": "L"}, {"name": "C"},
    {"name": "R", "components": [{"type": "BoxCollider2D"},
      {"type": "LinkedDragController2D", "leftObj": "L", "centerObj": "C", "rightObj": "R",
       "dragSpeed": 0.5, "minDistance": -1, "maxDistance": 4, "minRotation": -10, "maxRotation": 20,
       "reverseRotation": true,
       "onMinEvent": [{"target": "Owner", "method": "DragEventProbe.Min"}],
       "onMaxEvent": [{"target": "Owner", "method": "DragEventProbe.Max"}]}]}]})";
  ASSERT_NE(SceneIO::BuildFromText(scene, "Scenes/SideTest.json", nullptr, true), nullptr);
  auto* c = w.Find("R")->GetComponent<LinkedDragController2D>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->leftObj.get(), w.Find("L"));
  EXPECT_EQ(c->centerObj.get(), w.Find("C"));
  EXPECT_EQ(c->rightObj.get(), w.Find("R"));
  w.Find("Owner")->GetComponent<DragEventProbe>()->log = &events;
  c->onMinEvent.Invoke();
  c->onMaxEvent.Invoke();
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
}

TEST_F(SideDraggerTest, BothSidesMoveByTheDragDistanceInWorldSpace) {
  Build();
  w.Frame();
  Press({2, 1});
  MoveTo({3, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {3, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-2.5f, 1, 0.5f})) << "world x, whatever the parent's scale";
  // t = (1 + 3) / 6 → −30 + t × 60.
  EXPECT_NEAR(CenterAngle(), 10, 1e-3f);
  // Off the object, well away vertically: only the horizontal travel counts.
  MoveTo({3.5f, -6});
  EXPECT_TRUE(Near(WorldOf(rightObj), {3.5f, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-3, 1, 0.5f}));
}

TEST_F(SideDraggerTest, CenterAngleByDistanceAndReverseRotation) {
  struct Case {
    float travel;
    bool reverse;
    float minRot, maxRot;
    float angle;
  };
  const Case cases[] = {
      {1, false, -30, 30, 10}, {1, true, -30, 30, -10}, {5, false, -30, 30, 30},      {-5, false, -30, 30, -30},
      {-5, true, -30, 30, 30}, {0, false, 0, 90, 45},   {-1.5f, false, 0, 90, 22.5f},
  };
  LinkedDragController2D* c = Build();
  w.Frame();
  for (const Case& k : cases) {
    c->reverseRotation = k.reverse;
    c->minRotation = k.minRot;
    c->maxRotation = k.maxRot;
    Vec3 at = WorldOf(rightObj);
    Press(at);
    MoveTo(at + Vec3{k.travel, 0, 0.0f});
    if (k.travel == 0) w.Frame();
    EXPECT_NEAR(CenterAngle(), k.angle, 1e-3f) << "travel " << k.travel << ", reverse " << k.reverse;
    Release(at);
  }
}

// Followed every frame while held, not only when the pointer moves: a camera
// that moves under a still pointer changes the world point, and the sides follow.
TEST_F(SideDraggerTest, TheDragIsFollowedEveryFrameWhileHeld) {
  Build();
  w.Frame();
  Press({2, 1});
  MoveTo({2.5f, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {2.5f, 1, -0.25f}));
  camera->transform().SetPosition({1, 0, -10});
  w.Frame();
  EXPECT_TRUE(Near(WorldOf(rightObj), {3.5f, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-3, 1, 0.5f}));
  Release({2.5f, 1});
  camera->transform().SetPosition({0, 0, -10});
  w.Step(0.5);
  EXPECT_TRUE(Near(WorldOf(rightObj), {3.5f, 1, -0.25f})) << "released: nothing follows, nothing moves back";
}

TEST_F(SideDraggerTest, EndEventsFireOncePerArrival) {
  LinkedDragController2D* c = Build();
  c->onMaxEvent.listeners.push_back(Wire("Max"));
  c->onMinEvent.listeners.push_back(Wire("Min"));
  w.Frame();
  Press({2, 1});
  MoveTo({6, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {5, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-4.5f, 1, 0.5f}));
  EXPECT_EQ(events, (std::vector<std::string>{"max"}));
  w.Step(0.25);  // held at the end for several frames
  MoveTo({7, 2});
  EXPECT_EQ(events.size(), 1u);
  MoveTo({4, 1});
  MoveTo({5, 1});
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max"}));
  MoveTo({-3, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {-1, 1, -0.25f}));
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max", "min"}));
}

TEST_F(SideDraggerTest, ReleaseKeepsThePlaceAndTheNextPressStartsFromIt) {
  Build();
  w.Frame();
  Press({2, 1});
  MoveTo({3, 1});
  Release({3, 1});
  MoveTo({0, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {3, 1, -0.25f}));
  // Offsets count from the press: the sides may wander past the distance range.
  Press({3, 1});
  MoveTo({5.5f, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {5.5f, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-5, 1, 0.5f}));
}

TEST_F(SideDraggerTest, OnTheLeftSideOrOnNeither) {
  {
    Build(On::Left);
    w.Frame();
    Press({-1.5f, 1});
    MoveTo({-0.5f, 1});
    EXPECT_TRUE(Near(WorldOf(leftObj), {-0.5f, 1, 0.5f}));
    EXPECT_TRUE(Near(WorldOf(rightObj), {1, 1, -0.25f}));
    Release({-0.5f, 1});
    w.Clear();
  }
  {
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 9.6f;
    LinkedDragController2D* c = Build(On::Center);
    c->minRotation = -30;
    c->maxRotation = 60;
    w.Frame();
    Press({0, 1});
    MoveTo({2, 1});
    EXPECT_TRUE(Near(WorldOf(leftObj), {-1.5f, 1, 0.5f}));
    EXPECT_TRUE(Near(WorldOf(rightObj), {2, 1, -0.25f}));
    // The distance stays 0 (t = 0.5), yet the centre still turns.
    EXPECT_NEAR(CenterAngle(), 15, 1e-3f);
  }
}

TEST_F(SideDraggerTest, MinEqualToMax) {
  LinkedDragController2D* c = Build();
  c->minDistance = c->maxDistance = 1;
  c->onMaxEvent.listeners.push_back(Wire("Max"));
  c->onMinEvent.listeners.push_back(Wire("Min"));
  w.Frame();
  Press({2, 1});
  MoveTo({4, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {3, 1, -0.25f}));
  EXPECT_NEAR(CenterAngle(), -30, 1e-3f) << "t is 0";
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
  MoveTo({0, 1});
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(SideDraggerTest, MissingObjectsAreReportedAndNothingBreaks) {
  LogCapture log;
  LinkedDragController2D* c = Build();
  c->leftObj = nullptr;
  c->centerObj = nullptr;
  w.Frame();
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(log.lines().back().text, "请在Inspector中分配 leftObj、centerObj、rightObj！");
  EXPECT_TRUE(c->isActiveAndEnabled()) << "the component stays active";
  Press({2, 1});
  MoveTo({3, 1});
  EXPECT_TRUE(Near(WorldOf(rightObj), {3, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-1.5f, 1, 0.5f}));
}

TEST_F(SideDraggerTest, WithoutACameraThePressDoesNothing) {
  LinkedDragController2D* c = Build();
  w.Destroy(camera->gameObject());
  w.Frame();
  Press({2, 1});     // held, but no scene object can be reached without a camera
  c->OnMouseDown();  // as if it had been
  MoveTo({3, 1});
  w.Frame();
  EXPECT_TRUE(Near(WorldOf(rightObj), {2, 1, -0.25f}));
  EXPECT_TRUE(Near(WorldOf(leftObj), {-1.5f, 1, 0.5f}));
}

}  // namespace
}  // namespace vantor::testing
