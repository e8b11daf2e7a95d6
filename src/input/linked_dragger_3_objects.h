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

  Ref<GameObject> left;
  Ref<GameObject> lefts;
  Ref<GameObject> center;
  Ref<GameObject> centers;
  Ref<GameObject> right;
  Ref<GameObject> rights;
  float dragSpeed = 1;
  float minDistance = -5;
  float maxDistance = 5;
  bool isLeft = false;
  bool reverseRotation = false;
  float minRotation = 0;
  float maxRotation = 90;
  EventList onReachMin;
  EventList onReachMax;
  Ref<Camera> mainCam;
  Vec3 originalMousePos;
  Vec3 originalLocalPos;
  bool wasAtMin = false;
  bool wasAtMax = false;
  DragTarget currentDrag = DragTarget::None;

  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  void CheckBoundaryEvents(float currentX);
  void UpdateBoundaryState();

  static void Register(TypeBuilder<LinkedDragger3Objects>& t);

 private:
  bool isDragging = false;

  // The device sits in the belt: `isInbelt` of the device controller the belt
  // controller holds; without a belt controller or a device it does not.
  static bool DeviceInBelt();
  Vec3 PointerWorld() const;
  // The centre pieces' angle, in degrees, for a clamped x of the dragged half.
  float RotationFor(float currentX) const;
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::LinkedDragger3Objects::DragTarget, "None", "Left", "Right");
