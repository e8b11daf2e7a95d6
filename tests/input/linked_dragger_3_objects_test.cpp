// The belt-side draggers: which half a press grabs, the mirrored placement of
// halves and companions in local space, the centre pieces' angle, end events
// and the device-in-belt gate.
#include "input/linked_dragger_3_objects.h"

#include <gtest/gtest.h>

#include "belt/vantor_driver.h"
#include "device/zentab.h"
#include "drag_test_util.h"
#include "platform/resources/scene_io.h"

namespace vantor::testing {

using namespace vt;
namespace {

using DragTarget = LinkedDragger3Objects::DragTarget;

// A belt at (1, 3): halves at local x ∓2, companions with their own y and z,
// two centre pieces; a dragger on each half, the left one with isLeft.
class BeltDraggerTest : public DragFixture {
 protected:
  static constexpr Vec3 kBelt{1, 3, 0};

  void Build() {
    belt = w.CreateObject("Belt");
    belt->transform().SetPosition(kBelt);
    left = Child("Left", {-2, 0, 0}, true);
    lefts = Child("LeftS", {-2, 1.5f, 0.5f}, false);
    right = Child("Right", {2, 0, 0}, true);
    rights = Child("RightS", {2, -1.5f, 0.25f}, false);
    center = Child("Center", {0, 0, 0}, false);
    centers = Child("CenterS", {0, -1, 0}, false);
    dl = Attach(left);
    dl->isLeft = true;
    dr = Attach(right);
  }
  GameObject* Child(const char* name, Vec3 local, bool hitArea) {
    GameObject* o = w.CreateObject(name, belt);
    o->transform().SetLocalPosition(local);
    if (hitArea) o->AddComponent<BoxCollider2D>()->size = {1, 1};
    return o;
  }
  LinkedDragger3Objects* Attach(GameObject* o) {
    auto* d = o->AddComponent<LinkedDragger3Objects>();
    d->left = left;
    d->lefts = lefts;
    d->center = center;
    d->centers = centers;
    d->right = right;
    d->rights = rights;
    return d;
  }
  static Vec3 Local(GameObject* o) { return o->transform().localPosition(); }
  static Vec3 WorldOf(GameObject* o) { return o->transform().position(); }
  static float Angle(GameObject* o) { return Signed(o->transform().localEulerAngles().z); }
  // Press on a half's centre and move the pointer sideways by dx world units.
  void Pull(GameObject* half, float dx) {
    Vec3 at = WorldOf(half);
    Press(at);
    MoveTo(at + Vec3{dx, 0, 0});
  }
  // The pointer to a world point without pressing: what the handlers read.
  void PointAt(Vec3 world) { MoveTo(world); }

  GameObject *belt = nullptr, *left = nullptr, *lefts = nullptr, *right = nullptr, *rights = nullptr, *center = nullptr,
             *centers = nullptr;
  LinkedDragger3Objects *dl = nullptr, *dr = nullptr;
};

// The settings' defaults and their reading are in dragger_fields_test.cpp.
TEST_F(BeltDraggerTest, SceneDataWiresPiecesAndEndEvents) {
  const char* scene = R"({"objects": [
    {"name": "Driver", "components": [{"type": "DragEventProbe"}]},
    {"name": "Belt", "children": [
      {"name": "L", "components": [{"type": "BoxCollider2D"},
        {"type": "LinkedDragger3Objects", "left": "Belt/L", "lefts": "Belt/LS", "center": "Belt/C",
         "centers": "Belt/CS", "right": "Belt/R", "rights": "Belt/RS", "dragSpeed": 1.5,
         "minDistance": -7.15, "maxDistance": -2, "isLeft": true, "reverseRotation": true,
         "minRotation": 5, "maxRotation": 45, "currentDrag": "Right",
         "onReachMin": [{"target": "Driver", "method": "DragEventProbe.Min"}],
         "onReachMax": [{"target": "Driver", "method": "DragEventProbe.Max"}]}]},
      {"name": "LS"}, {"name": "C"}, {"name": "CS"}, {"name": "R"}, {"name": "RS"}]}]})";
  ASSERT_NE(SceneIO::BuildFromText(scene, "Scenes/BeltTest.json", nullptr, true), nullptr);
  auto* d = w.Find("Belt/L")->GetComponent<LinkedDragger3Objects>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->left.get(), w.Find("Belt/L"));
  EXPECT_EQ(d->lefts.get(), w.Find("Belt/LS"));
  EXPECT_EQ(d->center.get(), w.Find("Belt/C"));
  EXPECT_EQ(d->centers.get(), w.Find("Belt/CS"));
  EXPECT_EQ(d->right.get(), w.Find("Belt/R"));
  EXPECT_EQ(d->rights.get(), w.Find("Belt/RS"));
  w.Find("Driver")->GetComponent<DragEventProbe>()->log = &events;
  d->onReachMin.Invoke();
  d->onReachMax.Invoke();
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
}

TEST_F(BeltDraggerTest, DraggingTheLeftHalfMirrorsTheRightAndMovesCompanions) {
  Build();
  w.Frame();
  Pull(left, -1);  // local x -2 → -3
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0}));
  EXPECT_TRUE(Near(WorldOf(left), kBelt + Vec3{-3, 0, 0})) << "local coordinates under the belt";
  EXPECT_TRUE(Near(Local(right), {3, 0, 0}));
  // Companions take their half's x, y and z.
  EXPECT_TRUE(Near(Local(lefts), {-3, 0, 0}));
  EXPECT_TRUE(Near(Local(rights), {3, 0, 0}));
  // isLeft: t = (−3 + 5) / 10 = 0.2 → 0 + 0.2 × 90.
  EXPECT_NEAR(Angle(center), 18, 1e-3f);
  EXPECT_NEAR(Angle(centers), 18, 1e-3f);
  EXPECT_EQ(dl->currentDrag, DragTarget::Left);
}

TEST_F(BeltDraggerTest, DraggingTheRightHalfMirrorsTheLeft) {
  Build();
  right->transform().SetLocalPosition({2, 0.5f, -0.5f});
  left->transform().SetLocalPosition({-4, -0.25f, 0});  // not at the mirror yet
  w.Frame();
  Pull(right, 1);  // 2 → 3
  EXPECT_TRUE(Near(Local(right), {3, 0.5f, -0.5f})) << "y and z kept";
  EXPECT_TRUE(Near(Local(rights), {3, 0.5f, -0.5f}));
  EXPECT_TRUE(Near(Local(left), {-3, -0.25f, 0})) << "placed at the mirror image, not moved by the travel";
  EXPECT_TRUE(Near(Local(lefts), {-3, -0.25f, 0}));
  // Not isLeft: t = 0.8 → 90 + 0.8 × (0 − 90).
  EXPECT_NEAR(Angle(center), 18, 1e-3f);
  EXPECT_EQ(dr->currentDrag, DragTarget::Right);
}

TEST_F(BeltDraggerTest, DragSpeedScalesHorizontalTravelOnly) {
  Build();
  dr->dragSpeed = 2;
  w.Frame();
  Vec3 at = WorldOf(right);
  Press(at);
  MoveTo(at + Vec3{1, 3, 0});
  EXPECT_TRUE(Near(Local(right), {4, 0, 0}));
  EXPECT_TRUE(Near(Local(left), {-4, 0, 0}));
}

TEST_F(BeltDraggerTest, RotationMappingByIsLeftAndReverseRotation) {
  struct Case {
    bool isLeft, reverse;
    float minRot, maxRot;
    float x;  // where the right half is dragged (clamped into [-5, 5])
    float angle;
  };
  const Case cases[] = {
      {false, false, 0, 90, -5, 90}, {false, false, 0, 90, 5, 0},   {false, false, 0, 90, 0, 45},
      {true, false, 0, 90, -5, 0},   {true, false, 0, 90, 5, 90},   {true, false, 0, 90, 2.5f, 67.5f},
      {false, true, 0, 90, -5, -90}, {false, true, 0, 90, 0, -45},  {true, true, 0, 90, 5, -90},
      {true, true, 0, 90, -5, 0},    {false, false, 10, 50, 0, 30}, {true, false, -30, 30, -2.5f, -15},
      {false, false, 0, 90, -9, 90},  // past the end: t stays 0
  };
  Build();
  w.Frame();
  for (const Case& c : cases) {
    dr->isLeft = c.isLeft;
    dr->reverseRotation = c.reverse;
    dr->minRotation = c.minRot;
    dr->maxRotation = c.maxRot;
    Pull(right, c.x - Local(right).x);
    EXPECT_NEAR(Angle(center), c.angle, 1e-3f) << "isLeft " << c.isLeft << ", reverse " << c.reverse << ", x " << c.x;
    EXPECT_NEAR(Angle(centers), c.angle, 1e-3f);
    Release(WorldOf(right));
    // Back apart, so the next press cannot land where both halves overlap.
    left->transform().SetLocalPosition({-2, 0, 0});
    right->transform().SetLocalPosition({2, 0, 0});
  }
}

TEST_F(BeltDraggerTest, PastMaxHoldsAndFiresOncePerArrivalWithoutEndingTheDrag) {
  Build();
  dr->onReachMax.listeners.push_back(Wire("Max"));
  dr->onReachMin.listeners.push_back(Wire("Min"));
  w.Frame();
  Vec3 at = WorldOf(right);  // local x 2
  Press(at);
  MoveTo(at + Vec3{5, 0, 0});
  EXPECT_TRUE(Near(Local(right), {5, 0, 0}));
  EXPECT_TRUE(Near(Local(left), {-5, 0, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max"}));
  MoveTo(at + Vec3{6, 0, 0});
  MoveTo(at + Vec3{3.5f, 1, 0});
  EXPECT_EQ(events.size(), 1u) << "no second event while it stays at the end";
  EXPECT_TRUE(Near(Local(right), {5, 0, 0}));
  // The drag goes on: back inside, and out again.
  MoveTo(at + Vec3{2, 0, 0});
  EXPECT_TRUE(Near(Local(right), {4, 0, 0}));
  MoveTo(at + Vec3{4, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max"}));
  // All the way to the other end in the same drag.
  MoveTo(at + Vec3{-10, 0, 0});
  EXPECT_TRUE(Near(Local(right), {-5, 0, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max", "min"}));
}

TEST_F(BeltDraggerTest, ReleaseLeavesTheHalvesWhereTheyAre) {
  Build();
  w.Frame();
  Pull(left, -1.5f);
  Release(WorldOf(left));
  EXPECT_EQ(dl->currentDrag, DragTarget::None);
  w.Step(2);
  MoveTo({-6, 0, 0});  // a pointer move after the release drags nothing
  EXPECT_TRUE(Near(Local(left), {-3.5f, 0, 0}));
  EXPECT_TRUE(Near(Local(right), {3.5f, 0, 0}));
  EXPECT_TRUE(Near(Local(lefts), {-3.5f, 0, 0}));
}

// The gate is the device controller the belt controller holds, as the scene wires them.
TEST_F(BeltDraggerTest, NothingMovesWhileTheDeviceSitsInTheBelt) {
  Build();
  Zentab* device = w.CreateObject("Device")->AddComponent<Zentab>();
  VantorDriver* controller = w.CreateObject("Driver")->AddComponent<VantorDriver>();
  controller->zentab = device;
  device->isInbelt = true;
  w.Frame();
  Pull(left, -1);
  EXPECT_TRUE(Near(Local(left), {-2, 0, 0}));
  EXPECT_EQ(Angle(center), 0);
  EXPECT_EQ(dl->currentDrag, DragTarget::None) << "the press was refused";
  Release(WorldOf(left));

  // A drag that started before the device went in stops following, and resumes once it is out.
  device->isInbelt = false;
  Vec3 at = WorldOf(left);
  Press(at);
  MoveTo(at + Vec3{-1, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0}));
  device->isInbelt = true;
  MoveTo(at + Vec3{-2, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0}));
  device->isInbelt = false;
  MoveTo(at + Vec3{-2.5f, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-4.5f, 0, 0}));

  // A belt controller holding no device, or no belt controller at all: not in the belt.
  device->isInbelt = true;
  controller->zentab = nullptr;
  MoveTo(at + Vec3{-1, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0}));
  controller->zentab = device;
  MoveTo(at + Vec3{-1.5f, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0})) << "held again";
  w.Destroy(controller->gameObject());
  MoveTo(at + Vec3{-0.5f, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-2.5f, 0, 0}));
}

// Presses that grab neither half; the handlers are called directly since the
// input path would not route such presses to the belt at all.
TEST_F(BeltDraggerTest, PressesThatGrabNeitherHalf) {
  Build();
  GameObject* card = w.CreateObject("Card");
  card->transform().SetPosition({1, -4, 0});
  card->AddComponent<BoxCollider2D>()->size = {1, 1};
  GameObject* cover = w.CreateObject("Cover");  // in front of the left half
  cover->transform().SetPosition(WorldOf(left) + Vec3{0, 0, -1});
  cover->AddComponent<BoxCollider2D>()->size = {0.4f, 0.4f};
  w.Frame();

  // On no hit area: currentDrag keeps its value and no drag starts.
  dl->currentDrag = DragTarget::Left;
  PointAt({6, -6, 0});
  dl->OnPointerDown(At({6, -6, 0}));
  EXPECT_EQ(dl->currentDrag, DragTarget::Left);
  PointAt({-6, -6, 0});
  dl->OnDrag(At({-6, -6, 0}));
  EXPECT_TRUE(Near(Local(left), {-2, 0, 0}));
  EXPECT_TRUE(Near(Local(right), {2, 0, 0}));

  // On another hit area: None, and no drag.
  PointAt(WorldOf(card));
  dl->OnPointerDown(At(WorldOf(card)));
  EXPECT_EQ(dl->currentDrag, DragTarget::None);
  PointAt(WorldOf(card) + Vec3{-2, 0, 0});
  dl->OnDrag(At(WorldOf(card) + Vec3{-2, 0, 0}));
  EXPECT_TRUE(Near(Local(left), {-2, 0, 0}));
  EXPECT_EQ(Angle(center), 0);

  // Of several hit areas under the point, the one with the lowest z decides.
  dl->currentDrag = DragTarget::Left;
  PointAt(WorldOf(left));
  dl->OnPointerDown(At(WorldOf(left)));
  EXPECT_EQ(dl->currentDrag, DragTarget::None);
  // Beside the cover, the half itself is found.
  PointAt(WorldOf(left) + Vec3{0.4f, 0, 0});
  dl->OnPointerDown(At(WorldOf(left)));
  EXPECT_EQ(dl->currentDrag, DragTarget::Left);
}

TEST_F(BeltDraggerTest, MinEqualToMaxPinsTheHalves) {
  Build();
  dl->minDistance = dl->maxDistance = 1;
  dl->onReachMin.listeners.push_back(Wire("Min"));
  dl->onReachMax.listeners.push_back(Wire("Max"));
  w.Frame();
  Vec3 at = WorldOf(left);
  Press(at);
  MoveTo(at + Vec3{-1, 0, 0});
  EXPECT_TRUE(Near(Local(left), {1, 0, 0}));
  EXPECT_TRUE(Near(Local(right), {-1, 0, 0}));
  EXPECT_NEAR(Angle(center), 0, 1e-4f) << "t is 0: isLeft gives minRotation";
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
  MoveTo(at + Vec3{3, 0, 0});
  EXPECT_TRUE(Near(Local(left), {1, 0, 0}));
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(BeltDraggerTest, StartTakesTheFlagsFromTheRightHalf) {
  Build();
  right->transform().SetLocalPosition({5, 0, 0});
  left->transform().SetLocalPosition({-2, 0, 0});
  dl->onReachMax.listeners.push_back(Wire("Max"));
  dl->onReachMin.listeners.push_back(Wire("Min"));
  w.Frame();
  EXPECT_TRUE(dl->wasAtMax) << "currentDrag is None at start, so the right half decides";
  EXPECT_FALSE(dl->wasAtMin);
  EXPECT_TRUE(dr->wasAtMax);

  // Dragging the left half onto its max reports nothing: the flag was already set.
  Pull(left, 7);
  EXPECT_TRUE(Near(Local(left), {5, 0, 0}));
  EXPECT_TRUE(events.empty());
  // The device controller sets wasAtMin when it opens the belt itself.
  dl->wasAtMin = true;
  MoveTo(WorldOf(left) + Vec3{-12, 0, 0});
  EXPECT_TRUE(Near(Local(left), {-5, 0, 0}));
  EXPECT_TRUE(events.empty());
  MoveTo(belt->transform().TransformPoint({0, 0, 0}));
  MoveTo(belt->transform().TransformPoint({-9, 0, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"min"})) << "a fresh arrival after leaving the end";
}

TEST_F(BeltDraggerTest, WithoutACameraPressesDoNothing) {
  Build();
  w.Destroy(camera->gameObject());
  w.Frame();
  PointAt(WorldOf(left));
  dl->OnPointerDown(At(WorldOf(left)));
  EXPECT_EQ(dl->currentDrag, DragTarget::None);
  dl->OnDrag(At(WorldOf(left)));
  EXPECT_TRUE(Near(Local(left), {-2, 0, 0}));
}

TEST_F(BeltDraggerTest, MissingPiecesAreReportedAndSkipped) {
  Build();
  dl->lefts = nullptr;
  dl->centers = nullptr;
  LogCapture log;
  w.Frame();
  ASSERT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("lefts, centers"));
  Pull(left, -1);
  EXPECT_TRUE(Near(Local(left), {-3, 0, 0}));
  EXPECT_TRUE(Near(Local(rights), {3, 0, 0}));
  EXPECT_TRUE(Near(Local(lefts), {-2, 1.5f, 0.5f})) << "not this dragger's piece any more";
}

}  // namespace
}  // namespace vantor::testing
