// A simpler pair of linked side objects: pressing the side this component sits
// on and dragging sideways moves it and the other side apart or together by the
// same world distance, turns a centre object in step and fires end events.
#pragma once

#include "common/types.h"

namespace vt {
class Camera;
}

namespace vantor {

class LinkedDragController2D : public Component {
 public:
  Ref<GameObject> leftObj;
  Ref<GameObject> centerObj;
  Ref<GameObject> rightObj;
  float dragSpeed = 1;
  float minDistance = -3;
  float maxDistance = 3;
  float minRotation = -30;
  float maxRotation = 30;
  bool reverseRotation = false;
  EventList onMinEvent;
  EventList onMaxEvent;
  Ref<Camera> mainCam;
  Vec3 originalMousePos;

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
