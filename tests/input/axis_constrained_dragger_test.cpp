// The axis-constrained dragger: pointer travel onto the drag line, the range
// clamp and its space, end events once per arrival, the return to rest, and
// the owners' flags.
#include "input/axis_constrained_dragger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drag_test_util.h"
#include "platform/resources/scene_io.h"

namespace vantor::testing {

using namespace vt;

// What a card does when it sits fully inserted: switch its dragger off and lock it.
class DragInsertLock : public Component {
 public:
  int calls = 0;
  // Reached by name through an EventListener, so it runs inside the dragger's end event. The
  // dragger is fetched from the same object without a null check, so both components must sit on
  // one object.
  void SetIsInsert() {
    ++calls;
    auto* d = GetComponent<AxisConstrainedDragger>();
    d->SetEnabled(false);
    d->canDrag = false;
  }
  // The string here is what EventListener::method must spell; renaming it breaks the lock test's
  // wiring at run time, not at compile time.
  static void Register(TypeBuilder<DragInsertLock>& t) { t.Method("SetIsInsert", &DragInsertLock::SetIsInsert); }
};
VT_REGISTER_COMPONENT(DragInsertLock);

namespace {

using Axis = AxisConstrainedDragger::Axis;

class AxisDraggerTest : public DragFixture {
 protected:
  // Gives the card a 1×1 collider so that real pointer events can hit it too. A dragger takes its
  // camera when it starts, so callers set the fields and then run a frame before the first press.
  AxisConstrainedDragger* Make(Vec3 pos, GameObject* parent = nullptr) {
    GameObject* o = w.CreateObject("Card", parent);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider2D>()->size = {1, 1};
    return o->AddComponent<AxisConstrainedDragger>();
  }
  static Vec3 Pos(const AxisConstrainedDragger* d) { return d->transform().position(); }
  // Press at `from`, one drag event at `to`, both straight into the handlers.
  static void Drag(AxisConstrainedDragger* d, Vec3 from, Vec3 to) {
    // Runs synchronously, with no frame and no release, so what a test reads next is the state
    // straight after the drag event. If that event reached an end, this includes whatever the
    // listeners and the start of the return already did.
    d->OnPointerDown(At(from));
    d->OnDrag(At(to));
  }
};

// The settings' defaults and their reading are in dragger_fields_test.cpp.
TEST_F(AxisDraggerTest, SceneDataWiresTheEndEvents) {
  EXPECT_FLOAT_EQ(AxisConstrainedDragger::EPSILON, 0.001f);

  // Each setting is spelled out, and the two events name different methods, so swapped min and max
  // lists would show in the order of the log below.
  const char* scene = R"({"objects": [
    {"name": "Owner", "components": [{"type": "DragEventProbe"}]},
    {"name": "Card", "position": [1, 2, 0], "components": [
      {"type": "BoxCollider2D"},
      {"type": "AxisConstrainedDragger", "moveAxis": "Y", "resetOnRelease": false, "smoothReset": false,
       "resetSpeed": 8, "dragSpeed": 2, "reverseDirection": true, "useLocalRange": true, "min": -1, "max": 3,
       "canDrag": false, "haveDrag": true, "initialPosition": [1, 2, 0],
       "onMinEvent": [{"target": "Owner", "method": "DragEventProbe.Min"}],
       "onMaxEvent": [{"target": "Owner", "method": "DragEventProbe.Max"}]}]}]})";
  ASSERT_NE(SceneIO::BuildFromText(scene, "Scenes/DragTest.json", nullptr, true), nullptr);
  auto* d = w.Find("Card")->GetComponent<AxisConstrainedDragger>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(Near(d->initialPosition, {1, 2, 0}));
  // The scene's Owner carries its own probe, separate from the fixture's. Its log pointer is no
  // part of the scene data, and without it Put drops every entry.
  w.Find("Owner")->GetComponent<DragEventProbe>()->log = &events;
  d->onMinEvent.Invoke();
  d->onMaxEvent.Invoke();
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
}

// Pointer travel becomes object travel along the object's own axis.
TEST_F(AxisDraggerTest, PointerTravelMapsOntoTheDragLine) {
  struct Case {
    const char* what;
    Axis axis;
    float rotZ;
    float dragSpeed;
    bool reverse;
    Vec3 from, to, expected;
  };
  // Travel is projected onto the axis, then multiplied by dragSpeed and the direction: 1.5 at
  // speed 2 gives 3. In the 45° row, travel (2, 2) lies wholly on the turned axis, so it survives
  // in full, and its world x of 2 stays inside the range of -5 to 5.
  const Case cases[] = {
      {"follows the pointer", Axis::X, 0, 1, false, {0, 0}, {2, 0}, {2, 0}},
      {"relative to the press point", Axis::X, 0, 1, false, {0.3f, 0.2f}, {1.3f, 0.2f}, {1, 0}},
      {"reverse direction", Axis::X, 0, 1, true, {0, 0}, {2, 0}, {-2, 0}},
      {"drag speed 2", Axis::X, 0, 2, false, {0, 0}, {1.5f, 0}, {3, 0}},
      {"reverse at speed 2", Axis::X, 0, 2, true, {0, 0}, {1, 0}, {-2, 0}},
      {"sideways travel ignored", Axis::X, 0, 1, false, {0, 0}, {1, 3}, {1, 0}},
      {"purely sideways", Axis::X, 0, 1, false, {0, 0}, {0, -4}, {0, 0}},
      {"Y axis", Axis::Y, 0, 1, false, {0, 0}, {1, 2}, {0, 2}},
      {"Z axis: screen travel has no part along it", Axis::Z, 0, 1, false, {0, 0}, {3, 2}, {0, 0}},
      {"own axis follows rotation", Axis::X, 45, 1, false, {0, 0}, {2, 2}, {2, 2}},
      // Without a parent the range is world x, which a line along world y never leaves.
      {"rotated 90: range on world x leaves it unclamped", Axis::X, 90, 1, false, {0, 0}, {0, 7}, {0, 7}},
      {"clamped at max", Axis::X, 0, 1, false, {0, 0}, {9, 0}, {5, 0}},
      {"clamped at min", Axis::X, 0, 1, false, {0, 0}, {-9, 0}, {-5, 0}},
  };
  w.Frame();
  for (const Case& c : cases) {
    AxisConstrainedDragger* d = Make({0, 0, 0});
    d->moveAxis = c.axis;
    d->dragSpeed = c.dragSpeed;
    d->reverseDirection = c.reverse;
    // The clamped rows reach an end, which ends the drag. With the reset left on, the return would
    // make its first step inside Drag and the object would be read at about ±4.58 instead of ±5.
    d->resetOnRelease = false;
    d->transform().SetEulerAngles({0, 0, c.rotZ});
    w.Frame();  // start: takes the camera
    Drag(d, c.from, c.to);
    EXPECT_TRUE(Near(Pos(d), c.expected)) << c.what;
    w.Destroy(d->gameObject());
  }
}

TEST_F(AxisDraggerTest, MaxHoldsFiresOncePerArrivalAndEndsTheDrag) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  // Without a return the object stays where the end event left it, so the next press really starts
  // from the end.
  d->resetOnRelease = false;
  d->onMaxEvent.listeners.push_back(Wire("Max"));
  d->onMinEvent.listeners.push_back(Wire("Min"));
  w.Frame();

  Drag(d, {0, 0}, {3, 0});
  EXPECT_TRUE(Near(Pos(d), {3, 0}));
  EXPECT_TRUE(events.empty());
  // Still the same press at 0, so the target is 7 and clamps to 5. The object comes from 3, which
  // makes this an arrival.
  d->OnDrag(At({7, 0}));
  EXPECT_TRUE(Near(Pos(d), {5, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max"}));
  EXPECT_FALSE(d->isDragging) << "the end event ends the drag";
  d->OnDrag(At({2, 0}));
  EXPECT_TRUE(Near(Pos(d), {5, 0})) << "drags after the end are ignored until the next press";
  d->OnPointerUp(At({2, 0}));

  // Pressing an object that rests at the end fires nothing.
  Drag(d, {5, 0}, {6, 0});
  // The object already stood at 5 when pressed, and the target of 6 clamps back to 5. Nothing
  // arrived, so there is no event and the drag stays alive for the moves that follow.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(d->isDragging);
  // Out of the end and back: a new arrival.
  d->OnDrag(At({3, 0}));
  EXPECT_TRUE(Near(Pos(d), {3, 0}));
  // Measured from the press at 5, this is travel of 3 and a target of 8. The move to 3 in between
  // left the end, which is what allows max to fire again.
  d->OnDrag(At({8, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max"}));
  d->OnPointerUp(At({8, 0}));

  // The min end, with no drag ending early on the way.
  Drag(d, {5, 0}, {-10, 0});
  // Travel from 5 to -10 gives a target of -10, clamped to -5. Starting on the max end neither
  // fires nor ends the drag on the way out.
  EXPECT_TRUE(Near(Pos(d), {-5, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max", "max", "min"}));
}

TEST_F(AxisDraggerTest, AnEndCountsFromWithinEpsilon) {
  struct Case {
    float x;
    bool fires;
  };
  // With ends at ±5 and EPSILON at 0.001, the threshold is 4.999: 4.9995 counts as arrived and
  // 4.998 does not.
  const Case cases[] = {{4.998f, false}, {4.9995f, true}, {-4.9995f, true}, {-4.998f, false}};
  w.Frame();
  for (const Case& c : cases) {
    AxisConstrainedDragger* d = Make({0, 0, 0});
    d->resetOnRelease = false;
    // Both listeners share this counter, so an event from the wrong end as well would make it 2.
    // They hold it by reference, so the dragger must not fire once this pass is over.
    int fired = 0;
    d->onMaxEvent.AddListener([&](const json&) { ++fired; });
    d->onMinEvent.AddListener([&](const json&) { ++fired; });
    w.Frame();
    Drag(d, {0, 0}, {c.x, 0});
    EXPECT_EQ(fired, c.fires ? 1 : 0) << c.x;
    EXPECT_NEAR(Pos(d).x, c.x, 1e-4f) << "not snapped onto the end";
    EXPECT_EQ(d->isDragging, !c.fires) << c.x;
    w.Destroy(d->gameObject());
  }
}

TEST_F(AxisDraggerTest, RangeIsMeasuredInTheParentsSpace) {
  // Parent turned 90° and scaled 2×: its local x runs along world y, twice as long.
  GameObject* parent = w.CreateObject("CardPos");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  AxisConstrainedDragger* d = Make({10, 0, 0}, parent);
  // Counted in the parent's units, so this end lies 2 world units from the parent. useLocalRange
  // keeps its construction value here; the parent's space applies without setting it.
  d->max = 1;
  d->resetOnRelease = false;
  d->onMaxEvent.listeners.push_back(Wire("Max"));
  w.Frame();

  Drag(d, {10, 0}, {10, 1.5f});
  EXPECT_TRUE(Near(Pos(d), {10, 1.5f}));
  // GetAxisValue takes a world position: 1.5 along world y, divided by the parent's scale of 2, is
  // 0.75 on the local x axis.
  EXPECT_NEAR(d->GetAxisValue(Pos(d)), 0.75f, 1e-5f);
  EXPECT_TRUE(events.empty());
  // Travel of 5 is 2.5 in local units, clamped to 1, which is world y = 2.
  d->OnDrag(At({10, 5}));
  EXPECT_TRUE(Near(Pos(d), {10, 2}));
  EXPECT_TRUE(Near(d->transform().localPosition(), {1, 0, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"max"}));
}

TEST_F(AxisDraggerTest, ReleaseReturnsOrStaysByTheResetFlags) {
  struct Case {
    bool resetOnRelease, smoothReset;
    bool atRestAtOnce, atRestLater;
  };
  // smoothReset matters just when resetOnRelease is on: off, the release lands at rest at once;
  // on, the release makes a first step and later frames do the rest. The last two rows must stay
  // put whatever smoothReset says.
  const Case cases[] = {
      {true, false, true, true},
      {true, true, false, true},
      {false, true, false, false},
      {false, false, false, false},
  };
  w.Frame();
  for (const Case& c : cases) {
    // Resting away from the origin shows that the return aims at the captured position and not at
    // zero.
    AxisConstrainedDragger* d = Make({1, 1, 0});
    d->resetOnRelease = c.resetOnRelease;
    d->smoothReset = c.smoothReset;
    w.Frame();
    Drag(d, {1, 1}, {3, 1});
    d->OnPointerUp(At({3, 1}));
    std::string what = std::string("reset ") + TrueFalse(c.resetOnRelease) + ", smooth " + TrueFalse(c.smoothReset);
    EXPECT_FALSE(d->isDragging) << what;
    // Compared exactly, not with Near, because a finished return puts the object on the rest
    // position itself.
    EXPECT_EQ(Pos(d) == Vec3(1, 1, 0), c.atRestAtOnce) << what;
    w.Step(2);
    EXPECT_EQ(Pos(d) == Vec3(1, 1, 0), c.atRestLater) << what;
    if (!c.atRestLater) {
      EXPECT_TRUE(Near(Pos(d), {3, 1})) << what;
    }
    w.Destroy(d->gameObject());
  }
}

// Each frame closes resetSpeed × frame time of the remaining gap, then the
// object snaps exactly onto its rest position once within 0.01 of it.
TEST_F(AxisDraggerTest, SmoothReturnTimingAndExactSnap) {
  const Vec3 rest{1.25f, 2.5f, 0};
  AxisConstrainedDragger* d = Make(rest);
  w.Frame();
  Drag(d, rest, rest + Vec3{2, 0, 0});
  d->OnPointerUp(At(rest + Vec3{2, 0, 0}));

  // The 5 is the resetSpeed a dragger has when made in code; changing that default changes this
  // factor and the frame count below.
  const float keep = 1 - 5.0f / 60.0f;  // the gap kept per step at 60 frames a second
  float gap = Vec3::Distance(Pos(d), rest);
  EXPECT_NEAR(gap, 2 * keep, 1e-4f) << "the first step runs inside the release";
  int frames = 0;
  // The frame limit keeps a return that never converges from hanging the test.
  while (gap > 0.01f && frames < 200) {
    w.Frame();
    ++frames;
    float next = Vec3::Distance(Pos(d), rest);
    // An exact landing leaves before the ratio check, which a gap of zero would fail, and gap
    // keeps its last nonzero value.
    if (next == 0) break;
    EXPECT_NEAR(next / gap, keep, 1e-3f) << "frame " << frames;
    EXPECT_NEAR(Pos(d).y, rest.y, 1e-5f) << "the return runs straight back";
    gap = next;
  }
  // 2 × (11/12)^61 is the first gap below 0.01; the release made the first
  // step, so the 60th frame makes the last move and the 61st snaps.
  EXPECT_GT(gap, 0.0f);
  EXPECT_EQ(frames, 60);
  w.Frame();
  EXPECT_EQ(Pos(d), rest) << "snapped exactly";
  w.Step(0.5);
  EXPECT_EQ(Pos(d), rest);
  // Counts the routines of the whole world, so a return that kept running while already at rest
  // would show here although the position looks right.
  EXPECT_EQ(w.RunningRoutines(), 0u) << "the return ended";
}

TEST_F(AxisDraggerTest, AReturnFasterThanAFrameLandsAtOnce) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  d->resetSpeed = 600;  // 600 × 1/60 clamps to the whole gap
  w.Frame();
  Drag(d, {0, 0}, {4, 0});
  d->OnPointerUp(At({4, 0}));
  EXPECT_TRUE(Near(Pos(d), {0, 0, 0}, 1e-6f));
  w.Frame();
  // The step in the release lands within float error; the following frame makes the position
  // exact.
  EXPECT_EQ(Pos(d), Vec3(0, 0, 0));
}

TEST_F(AxisDraggerTest, ListenerThatLocksKeepsTheObjectAtTheEnd) {
  struct Case {
    bool atMax;
    float dragTo, end;
  };
  const Case cases[] = {{true, 6, 5}, {false, -6, -5}};
  w.Frame();
  for (const Case& c : cases) {
    AxisConstrainedDragger* d = Make({0, 0, 0});
    auto* lock = d->gameObject()->AddComponent<DragInsertLock>();
    EventListener l;
    l.target = Ref<GameObject>(d->gameObject());
    l.component = "DragInsertLock";
    l.method = "SetIsInsert";
    (c.atMax ? d->onMaxEvent : d->onMinEvent).listeners.push_back(l);
    w.Frame();

    // resetOnRelease is still on, so the lock alone holds the card. The listener has to run before
    // the dragger decides about the return, otherwise the card would slide off the end.
    Drag(d, {0, 0}, {c.dragTo, 0});
    EXPECT_EQ(lock->calls, 1);
    EXPECT_FALSE(d->enabled());
    EXPECT_FALSE(d->haveDrag) << "switching the dragger off forgets the rest position";
    EXPECT_FALSE(d->isDragging);
    w.Step(1);
    EXPECT_TRUE(Near(Pos(d), {c.end, 0})) << "the card stays inserted";
    // The finger lifts after the drag has already ended; this late release must not start a return
    // either.
    d->OnPointerUp(At({c.dragTo, 0}));
    w.Step(1);
    EXPECT_TRUE(Near(Pos(d), {c.end, 0}));
    w.Destroy(d->gameObject());
  }
}

TEST_F(AxisDraggerTest, ListenerThatLeavesCanDragSeesTheReturnStart) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  // Lies outside anything the drag can produce, so a listener that never ran fails the check for
  // 5.
  float seenX = -1;
  d->onMaxEvent.AddListener([&](const json&) { seenX = d->transform().position().x; });
  w.Frame();
  Drag(d, {0, 0}, {6, 0});
  EXPECT_NEAR(seenX, 5, 1e-4f) << "listeners run with the object at the end";
  // The first step has already run inside Drag: 5 × 11/12 is about 4.58.
  float x = Pos(d).x;
  EXPECT_LT(x, 5.0f) << "the return started right after the event";
  EXPECT_GT(x, 0.0f);
  EXPECT_FALSE(d->isDragging);
  w.Step(3);
  EXPECT_EQ(Pos(d), Vec3(0, 0, 0));
}

// One return at a time: a release after the end event already ended the drag
// starts no second return that would double its speed.
TEST_F(AxisDraggerTest, ReleaseAfterAnEndEventKeepsTheReturnRate) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  w.Frame();
  Drag(d, {0, 0}, {6, 0});
  w.Frame();
  float before = Pos(d).x;
  // By now the end event's return has made two steps, 5 to 4.58 to 4.20, and the drag is over, so
  // this release has nothing left to end.
  d->OnPointerUp(At({6, 0}));
  EXPECT_FLOAT_EQ(Pos(d).x, before) << "the release moves nothing by itself";
  w.Frame();
  // Two returns running together would leave about 0.84 of the gap per frame instead of 0.917.
  EXPECT_NEAR(Pos(d).x / before, 1 - 5.0f / 60.0f, 1e-4f);
}

// The grabbed object follows the pointer alone: a press stops a return in progress.
TEST_F(AxisDraggerTest, PressDuringAReturnStopsIt) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  w.Frame();
  Drag(d, {0, 0}, {4, 0});
  d->OnPointerUp(At({4, 0}));
  w.Step(0.1);
  Vec3 held = Pos(d);
  // Guards the checks below: had the return already finished, an object standing still would prove
  // nothing. From 4 it should be near 2.2 here.
  ASSERT_GT(held.x, 0.5f);
  d->OnPointerDown(At(held));
  w.Step(0.5);
  EXPECT_EQ(Pos(d), held);
  d->OnDrag(At(held + Vec3{1, 0, 0}));
  EXPECT_TRUE(Near(Pos(d), held + Vec3{1, 0, 0}));
  d->OnPointerUp(At(held + Vec3{1, 0, 0}));
  // haveDrag was still set at the second press, so that press did not take the held position as a
  // new rest position.
  w.Step(3);
  EXPECT_EQ(Pos(d), Vec3(0, 0, 0)) << "the rest position survives the interrupted return";
}

TEST_F(AxisDraggerTest, PressRefusedWhileLocked) {
  AxisConstrainedDragger* d = Make({1, 0, 0});
  d->canDrag = false;
  w.Frame();
  Drag(d, {1, 0}, {3, 0});
  EXPECT_FALSE(d->isDragging);
  EXPECT_FALSE(d->haveDrag) << "no rest position captured";
  EXPECT_TRUE(Near(Pos(d), {1, 0}));
  d->canDrag = true;  // unlocking mid-gesture does not start the drag
  // The press was refused, so isDragging is still false and neither this move nor the release has
  // a drag to act on.
  d->OnDrag(At({4, 0}));
  d->OnPointerUp(At({4, 0}));
  w.Step(1);
  EXPECT_TRUE(Near(Pos(d), {1, 0}));
}

// Without a camera nothing starts, and the release does not pull the object
// to a rest position that was never captured.
TEST_F(AxisDraggerTest, WithoutACameraNothingMoves) {
  // Must come before the dragger starts, since that is when it looks for a camera. The fixture's
  // camera pointer is not to be used after this.
  w.Destroy(camera->gameObject());
  AxisConstrainedDragger* d = Make({3, 1, 0});
  w.Frame();
  Drag(d, {3, 1}, {4, 1});
  d->OnPointerUp(At({4, 1}));
  w.Step(1);
  EXPECT_FALSE(d->isDragging);
  EXPECT_EQ(Pos(d), Vec3(3, 1, 0));
}

TEST_F(AxisDraggerTest, RestPositionIsCapturedAfterReEnableOrWhenOwnersClearIt) {
  enum class Between { Nothing, DisableEnable, ClearHaveDrag, KeepHaveDragAcrossDisable };
  struct Case {
    const char* what;
    Between between;
    Vec3 expectedRest;
  };
  const Vec3 a{0, 0, 0}, b{2, 1, 0};
  const Case cases[] = {
      {"moved while enabled: rest kept", Between::Nothing, a},
      {"disabled and re-enabled elsewhere", Between::DisableEnable, b},
      {"owner clears haveDrag", Between::ClearHaveDrag, b},
      {"owner sets haveDrag after re-enabling", Between::KeepHaveDragAcrossDisable, a},
  };
  w.Frame();
  for (const Case& c : cases) {
    AxisConstrainedDragger* d = Make(a);
    // An immediate return lets each release be checked exactly, with no frames in between.
    d->smoothReset = false;
    w.Frame();
    Drag(d, a, a + Vec3{1, 0, 0});
    d->OnPointerUp(At(a + Vec3{1, 0, 0}));
    ASSERT_EQ(Pos(d), a);

    switch (c.between) {
      case Between::Nothing:
        break;
      case Between::DisableEnable:
        // Disabling clears haveDrag and enabling does not bring it back, so the next press
        // captures afresh.
        d->SetEnabled(false);
        d->SetEnabled(true);
        break;
      case Between::ClearHaveDrag:
        d->haveDrag = false;
        break;
      case Between::KeepHaveDragAcrossDisable:
        d->SetEnabled(false);
        d->SetEnabled(true);
        // initialPosition outlives the disable; setting the flag again makes the next press keep
        // it, so the release goes back to a.
        d->haveDrag = true;
        break;
    }
    d->transform().SetPosition(b);
    // A press and release without a drag shows which rest position is in force: a kept one pulls
    // the object from b back to a, a fresh capture leaves it at b.
    d->OnPointerDown(At(b));
    d->OnPointerUp(At(b));
    EXPECT_EQ(Pos(d), c.expectedRest) << c.what;
    EXPECT_EQ(d->initialPosition, c.expectedRest) << c.what;
    w.Destroy(d->gameObject());
  }
}

// min == max: every drag lands on both ends; both events fire, in order, and
// the drag ends once.
TEST_F(AxisDraggerTest, MinEqualToMax) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  // The start at 0 lies outside this range, so the small drag to 0.5 is clamped up to 2, where
  // both ends count as reached.
  d->min = d->max = 2;
  d->onMinEvent.listeners.push_back(Wire("Min"));
  d->onMaxEvent.listeners.push_back(Wire("Max"));
  w.Frame();
  Drag(d, {0, 0}, {0.5f, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"min", "max"}));
  EXPECT_FALSE(d->isDragging);
  const float keep = 1 - 5.0f / 60.0f;
  float x0 = Pos(d).x;
  // The return toward 0 has made its first step: 2 × 11/12 is about 1.83. Had each of the two
  // events started one, the object would already be lower.
  EXPECT_NEAR(x0, 2 * keep, 1e-4f);
  w.Frame();
  EXPECT_NEAR(Pos(d).x / x0, keep, 1e-4f) << "one return, at the normal rate";
}

TEST_F(AxisDraggerTest, ThroughThePointerPath) {
  AxisConstrainedDragger* d = Make({0, 0, 0});
  d->onMaxEvent.listeners.push_back(Wire("Max"));
  w.Frame();

  Press({0, 0});
  EXPECT_TRUE(d->isDragging);
  MoveTo({2, 0});
  EXPECT_TRUE(Near(Pos(d), {2, 0}));
  // Three units up is well outside the 1×1 collider, yet the drag goes on, because a gesture stays
  // with the object it was pressed on.
  MoveTo({2, 3});
  EXPECT_TRUE(Near(Pos(d), {2, 0})) << "the pointer left the object sideways";
  Release({2, 3});
  EXPECT_FALSE(d->isDragging);
  w.Step(3);
  EXPECT_EQ(Pos(d), Vec3(0, 0, 0));

  // A switched-off dragger gets no pointer events.
  d->SetEnabled(false);
  Press({0, 0});
  MoveTo({9, 0});
  Release({9, 0});
  EXPECT_FALSE(d->isDragging);
  EXPECT_EQ(Pos(d), Vec3(0, 0, 0));
  EXPECT_TRUE(events.empty());

  d->SetEnabled(true);
  Press({0, 0});
  MoveTo({9, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"max"}));
  // Ends the gesture, so the pointer is not left held down when the test finishes.
  Release({9, 0});
}

TEST_F(AxisDraggerTest, UnknownAxisIsReportedAndPinsTheObject) {
  // Has to exist before the frame that starts the dragger, because the warning is logged there and
  // not at the assignment.
  LogCapture log;
  AxisConstrainedDragger* d = Make({1, 1, 0});
  d->moveAxis = static_cast<Axis>(7);
  w.Frame();
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("moveAxis"));
  Drag(d, {1, 1}, {3, 2});
  // An unknown axis has no direction, so travel projects to nothing. Its axis value of 0 also lies
  // inside the range, so the clamp does not move the object either.
  EXPECT_TRUE(Near(Pos(d), {1, 1}));
  EXPECT_FLOAT_EQ(d->GetAxisValue({4, 4, 4}), 0);
}

}  // namespace
}  // namespace vantor::testing
