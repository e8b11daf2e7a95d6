// Drags its object along one of the object's own axes inside a range, fires an
// event on arriving at either end, and returns the object to its rest position
// on release (at once or by a smooth per-frame approach).
#pragma once

#include "common/types.h"

namespace vt {
class Camera;
}

namespace vantor {

class AxisConstrainedDragger : public Component {
 public:
  enum class Axis : int32_t { X = 0, Y = 1, Z = 2 };

  // World units of the range's space within which the object counts as at an end.
  static constexpr float EPSILON = 0.001f;

  Axis moveAxis = Axis::X;
  bool resetOnRelease = true;
  bool smoothReset = true;
  float resetSpeed = 5;
  float dragSpeed = 1;
  bool reverseDirection = false;
  bool useLocalRange = false;  // kept for scene data; the parent decides the range's space
  float min = -5;
  float max = 5;
  EventList onMinEvent;
  EventList onMaxEvent;
  Vec3 initialPosition;
  Vec3 originalMousePosProj;
  Vec3 originalObjectPos;
  Ref<Camera> mainCam;
  bool isDragging = false;
  bool canDrag = true;
  bool haveDrag = false;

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
