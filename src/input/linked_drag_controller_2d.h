// A simpler pair of linked side objects: pressing the side this component sits
// on and dragging sideways moves it and the other side apart or together by the
// same world distance, turns a centre object in step and fires end events.
#pragma once

#include "common/types.h"
#include "platform/core/event_list.h"

namespace vt {
class Camera;
}

namespace vantor {

class LinkedDragController2D : public Component {
 public:
  Ref<GameObject> leftObj;       // the left side object, moved along world x
  Ref<GameObject> centerObj;     // the object turned about z as the sides move
  Ref<GameObject> rightObj;      // the right side object, moved along world x
  float dragSpeed = 1;           // factor on the pointer's horizontal travel (no unit)
  float minDistance = -3;        // lower end of each side's travel from its press position; world units along world x
  float maxDistance = 3;         // upper end of each side's travel; world units along world x
  float minRotation = -30;       // center object's z rotation at minDistance; degrees
  float maxRotation = 30;        // center object's z rotation at maxDistance; degrees
  bool reverseRotation = false;  // negates the center object's angle
  EventList onMinEvent;          // fired once on arriving at minDistance
  EventList onMaxEvent;          // fired once on arriving at maxDistance
  Ref<Camera> mainCam;           // the main camera, taken at start; maps the pointer into the world
  Vec3 originalMousePos;         // the pointer's world point at the press; world space, world units

  void Start() override;
  // The press on this object's hit area; the drag is then followed every frame
  // while the button is held, wherever the pointer is, until it is released.
  void OnMouseDown() override;
  void Update() override;

  void CheckBoundaryEvents();

  static void Register(TypeBuilder<LinkedDragController2D>& t);

 private:
  bool isDragging = false;
  float originalRightX = 0;
  float originalLeftX = 0;
  float currentDistance = 0;
  bool wasAtMin = false;
  bool wasAtMax = false;
  uint64_t pressFrame_ = 0;

  Vec3 PointerWorld() const;
  void Drag();
  void Release();
};

}  // namespace vantor
