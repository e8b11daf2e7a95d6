// The world-space variant of the linked side draggers.
#include "input/linked_drag_controller_2d.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"

namespace vantor {

using namespace vt;

// An unset object is logged but does not stop the component: the code below skips whichever piece
// is missing. Without a camera, presses are ignored.
void LinkedDragController2D::Start() {
  mainCam = Camera::main;
  if (!leftObj || !centerObj || !rightObj) Log::Error("请在Inspector中分配 leftObj、centerObj、rightObj！");
}

// The current pointer in the plane at this object's current depth.
Vec3 LinkedDragController2D::PointerWorld() const {
  // Callers must have tested mainCam. The depth is read again on each call, so the pointer keeps
  // to this object's plane if the object moves.
  Camera* cam = mainCam.get();
  float depth = cam->WorldToScreenPoint(transform().position()).z;
  Vec3 m = Input::mousePosition();
  return cam->ScreenToWorldPoint({m.x, m.y, depth});
}

// Stores the starting points from which Drag works out its travel, so a whole drag is relative to
// its press and not to the previous frame.
void LinkedDragController2D::OnMouseDown() {
  if (!mainCam) return;
  originalMousePos = PointerWorld();
  // A missing side was reported at start; it just does not move.
  if (GameObject* r = rightObj.get()) originalRightX = r->transform().position().x;
  if (GameObject* l = leftObj.get()) originalLeftX = l->transform().position().x;
  isDragging = true;
  // Remembered so that Update can tell the press frame from the frames after it.
  pressFrame_ = Time::frameCount();
}

void LinkedDragController2D::Update() {
  if (!isDragging) return;
  // The button is polled, so a release away from the object is noticed too. It is tested before
  // the drag, so the frame that sees the release moves nothing.
  if (!Input::GetMouseButton(0)) {
    Release();
    return;
  }
  // The drag follows the press; the press frame itself has none.
  if (Time::frameCount() != pressFrame_) Drag();
}

namespace {
// Accepts null, which lets Drag move one side while the other is unset.
void SetWorldX(GameObject* o, float x) {
  if (!o) return;
  Vec3 p = o->transform().position();
  p.x = x;
  o->transform().SetPosition(p);
}
}  // namespace

void LinkedDragController2D::Drag() {
  if (!isDragging || !mainCam) return;
  Vec3 w = PointerWorld();
  float amount = (w.x - originalMousePos.x) * dragSpeed;
  // Limits the travel since the press, not the world position of a side.
  auto clampRange = [&](float v) { return v < minDistance ? minDistance : v > maxDistance ? maxDistance : v; };

  GameObject* self = gameObject();
  GameObject* r = rightObj.get();
  GameObject* l = leftObj.get();
  // The side holding this component follows the pointer and the other moves the opposite way. A
  // travel of 2 on the right side puts it at +2 and the left at -2, 4 units further apart; the
  // same travel on the left side brings them 4 closer.
  if (r && self == r) {
    currentDistance = clampRange(amount);
    SetWorldX(r, originalRightX + currentDistance);
    SetWorldX(l, originalLeftX - currentDistance);
  } else if (l && self == l) {
    currentDistance = clampRange(amount);
    SetWorldX(l, originalLeftX + currentDistance);
    SetWorldX(r, originalRightX - currentDistance);
  }

  // Equal limits would divide by zero, so t becomes 0 and the angle minRotation. With limits -3
  // and 3, a distance of 1.5 gives t = 0.75, and with angles from -30 to 30 that makes 15 degrees.
  float t = maxDistance == minDistance ? 0.0f : Clamp01((currentDistance - minDistance) / (maxDistance - minDistance));
  float angle = minRotation + t * (maxRotation - minRotation);
  float z = reverseRotation ? -angle : angle;
  if (GameObject* c = centerObj.get()) c->transform().SetEulerAngles({0, 0, z});

  CheckBoundaryEvents();
}

// Clears just the flag: the sides and the centre object stay where the drag left them.
void LinkedDragController2D::Release() { isDragging = false; }

void LinkedDragController2D::CheckBoundaryEvents() {
  bool atMin = Approximately(currentDistance, minDistance);
  bool atMax = Approximately(currentDistance, maxDistance);
  // An end fires again only after a check has found the distance away from it; neither the release
  // nor the next press resets these flags.
  if (atMin && !wasAtMin) {
    onMinEvent.Invoke();
    // A listener may have destroyed this component, in which case the other end is not examined.
    if (destroyed()) return;
  }
  if (atMax && !wasAtMax) onMaxEvent.Invoke();
  wasAtMin = atMin;
  wasAtMax = atMax;
}

// The press positions, the current distance and the arrival flags are left out, so they exist as
// run-time state alone.
void LinkedDragController2D::Register(TypeBuilder<LinkedDragController2D>& t) {
  t.Field("leftObj", &LinkedDragController2D::leftObj)
      .Field("centerObj", &LinkedDragController2D::centerObj)
      .Field("rightObj", &LinkedDragController2D::rightObj)
      .Field("dragSpeed", &LinkedDragController2D::dragSpeed)
      .Field("minDistance", &LinkedDragController2D::minDistance)
      .Field("maxDistance", &LinkedDragController2D::maxDistance)
      .Field("minRotation", &LinkedDragController2D::minRotation)
      .Field("maxRotation", &LinkedDragController2D::maxRotation)
      .Field("reverseRotation", &LinkedDragController2D::reverseRotation)
      .Field("onMinEvent", &LinkedDragController2D::onMinEvent)
      .Field("onMaxEvent", &LinkedDragController2D::onMaxEvent)
      .Field("mainCam", &LinkedDragController2D::mainCam)
      .Field("originalMousePos", &LinkedDragController2D::originalMousePos)
      .Method("CheckBoundaryEvents", &LinkedDragController2D::CheckBoundaryEvents);
}

VT_REGISTER_COMPONENT(LinkedDragController2D);

}  // namespace vantor
