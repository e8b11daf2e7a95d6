// Drags its object along one of the object's own axes inside a range, fires an
// event on arriving at either end, and returns the object to its rest position
// on release (at once or by a smooth per-frame approach).
#pragma once

#include "common/types.h"
#include "platform/core/event_list.h"

namespace vt {
class Camera;
}

namespace vantor {

class AxisConstrainedDragger : public Component {
 public:
  enum class Axis : int32_t { X = 0, Y = 1, Z = 2 };

  // World units of the range's space within which the object counts as at an end.
  static constexpr float EPSILON = 0.001f;

  Axis moveAxis = Axis::X;        // which of the object's own axes the drag follows; also picks the range's coordinate
  bool resetOnRelease = true;     // return to the rest position when the drag ends
  bool smoothReset = true;        // return by the per-frame approach instead of at once
  float resetSpeed = 5;           // per second: each frame closes resetSpeed × frame seconds of the gap
  float dragSpeed = 1;            // factor on the pointer's travel along the axis (no unit)
  bool reverseDirection = false;  // move opposite to the pointer's travel
  bool useLocalRange = false;     // kept for scene data; the parent decides the range's space
  float min = -5;                 // lower end of the range; parent's local units (world units without a parent)
  float max = 5;                  // upper end of the range; same space as min
  EventList onMinEvent;           // fired once on arriving at min
  EventList onMaxEvent;           // fired once on arriving at max
  Vec3 initialPosition;           // rest position and origin of the drag line; world space, world units
  Vec3 originalMousePosProj;      // the pointer's point on the drag line at the press; world space, world units
  Vec3 originalObjectPos;         // the object's position at the press; world space, world units
  Ref<Camera> mainCam;            // the main camera, taken at start; maps the pointer into the world
  bool isDragging = false;        // a drag is in progress
  bool canDrag = true;            // presses are accepted; owners clear it to lock the object
  bool haveDrag = false;          // initialPosition has been captured since the last disable

  void Start() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  // The point of the drag line (through initialPosition, along the chosen own axis) nearest to inputPos.
  Vec3 ProjectToAxis(Vec3 inputPos) const;
  // pos with its range coordinate (in the parent's space when there is a parent) clamped into [min, max].
  Vec3 ApplyRangeLimitation(Vec3 pos) const;
  // The range coordinate of a world point.
  float GetAxisValue(Vec3 worldPos) const;
  void UpdateBoundaryStates();
  void CheckBoundaryEvents();
  Routine SmoothReset();

  static void Register(TypeBuilder<AxisConstrainedDragger>& t);

 private:
  bool wasAtMin = false;
  bool wasAtMax = false;
  RoutineId resetRoutine_ = 0;

  Vec3 AxisDirection() const;
  Vec3 PointerWorld(Vec2 screen) const;
  void EndDrag();
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::AxisConstrainedDragger::Axis, "X", "Y", "Z");
