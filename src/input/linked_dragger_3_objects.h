// The belt's side halves: dragging one half sideways puts the other at its
// mirror image, moves each half's companion with it, turns two centre pieces
// in step and fires an event on arriving at either end of the range.
#pragma once

#include "common/types.h"
#include "platform/core/event_list.h"

namespace vt {
class Camera;
}

namespace vantor {

class LinkedDragger3Objects : public Component {
 public:
  enum class DragTarget : int32_t { None = 0, Left = 1, Right = 2 };

  Ref<GameObject> left;          // the left half, dragged or mirrored
  Ref<GameObject> lefts;         // moves with the left half
  Ref<GameObject> center;        // centre piece turned in step with the halves
  Ref<GameObject> centers;       // second centre piece, same turn
  Ref<GameObject> right;         // the right half, dragged or mirrored
  Ref<GameObject> rights;        // moves with the right half
  float dragSpeed = 1;           // half's local x moved per world unit of pointer travel
  float minDistance = -5;        // local x of a half, parent space, world units
  float maxDistance = 5;         // local x of a half, parent space, world units
  bool isLeft = false;           // rotation runs min to max as x grows (else max to min)
  bool reverseRotation = false;  // negates the centre pieces' angle
  float minRotation = 0;         // centre pieces' local z angle, degrees
  float maxRotation = 90;        // centre pieces' local z angle, degrees
  EventList onReachMin;
  EventList onReachMax;
  Ref<Camera> mainCam;                        // turns pointer pixels into world points
  Vec3 originalMousePos;                      // pointer at press, world space, world units
  Vec3 originalLocalPos;                      // dragged half at press, parent space, world units
  bool wasAtMin = false;                      // the last position checked was at minDistance
  bool wasAtMax = false;                      // the last position checked was at maxDistance
  DragTarget currentDrag = DragTarget::None;  // the half under the pointer since press

  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  void CheckBoundaryEvents(float currentX);
  void UpdateBoundaryState();

  static void Register(TypeBuilder<LinkedDragger3Objects>& t);

 private:
  bool isDragging = false;

  Vec3 PointerWorld() const;
  // The centre pieces' angle, in degrees, for a clamped x of the dragged half.
  float RotationFor(float currentX) const;
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::LinkedDragger3Objects::DragTarget, "None", "Left", "Right");
