// The belt-side dragger: which half the press grabbed, the mirrored placement
// of both halves and their companions, the centre pieces' angle and the ends.
#include "input/linked_dragger_3_objects.h"

#include "common/belt_state.h"
#include "platform/core/component_log.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"

namespace vantor {

using namespace vt;

// Collects the names of the unset objects first, so several gaps give one message such as "lefts,
// right" rather than one each.
void LinkedDragger3Objects::Start() {
  mainCam = Camera::main;
  std::string missing;
  auto need = [&](const Ref<GameObject>& r, const char* field) {
    if (!r) missing += missing.empty() ? field : std::string(", ") + field;
  };
  need(left, "left");
  need(lefts, "lefts");
  need(center, "center");
  need(centers, "centers");
  need(right, "right");
  need(rights, "rights");
  ComponentLog::Check(*this, missing.empty(),
                      "not set: " + missing + " (set them to objects in the scene); those pieces stay where they are");
  // No half is grabbed yet, so this reads the right half's position for the starting flags.
  UpdateBoundaryState();
}

// The current pointer, not the event's: the belt reads the platform's pointer.
Vec3 LinkedDragger3Objects::PointerWorld() const {
  // Uses mainCam untested, so callers check it first. They take x and y from the result and do not
  // rely on its z.
  Vec3 m = Input::mousePosition();
  return mainCam->ScreenToWorldPoint({m.x, m.y, 0});
}

float LinkedDragger3Objects::RotationFor(float currentX) const {
  // Equal limits would divide by zero; t is then 0, which picks the starting angle of whichever
  // direction applies.
  float t = maxDistance == minDistance ? 0.0f : Clamp01((currentX - minDistance) / (maxDistance - minDistance));
  // For limits -5 to 5 and angles 0 to 90, x = 2.5 gives t = 0.75: 67.5 degrees with isLeft set,
  // 22.5 without it.
  float angle = isLeft ? minRotation + t * (maxRotation - minRotation) : maxRotation + t * (minRotation - maxRotation);
  return reverseRotation ? -angle : angle;
}

// ---------------------------------------------------------------- pointer

void LinkedDragger3Objects::OnPointerDown(const PointerEventData&) {
  // Presses are refused while the device is in the belt; OnDrag repeats the test, so a drag under
  // way also halts if that becomes true.
  if (!mainCam || belt::DeviceInBelt()) return;
  Vec3 w = PointerWorld();
  Collider2D* hit = nullptr;
  // Picks the hit with the smallest world z; on a tie the one listed first stays.
  for (Collider2D* c : Physics2D::OverlapPointAll(w.xy()))
    if (!hit || c->transform().position().z < hit->transform().position().z) hit = c;
  if (!hit) return;

  GameObject* o = hit->gameObject();
  GameObject* half = nullptr;
  // The frontmost hit alone decides. If some other object lies in front of a half, the press falls
  // through to None and does not reach the half behind it.
  if (o == left.get()) {
    currentDrag = DragTarget::Left;
    half = o;
  } else if (o == right.get()) {
    currentDrag = DragTarget::Right;
    half = o;
  } else {
    currentDrag = DragTarget::None;
    return;
  }
  originalMousePos = {w.x, w.y, 0};
  // Kept in the parent's space because minDistance and maxDistance limit the local x, while the
  // pointer's start is kept in world space.
  originalLocalPos = half->transform().localPosition();
  isDragging = true;
}

namespace {
// A half at local x, keeping its y and z; its companion takes the same place.
void Place(GameObject* half, GameObject* companion, float x) {
  // Without its half the companion stays put too, as there is no position to copy.
  if (!half) return;
  Vec3 p = half->transform().localPosition();
  p.x = x;
  half->transform().SetLocalPosition(p);
  // The companion receives y and z as well as x, so any offset it had from its half is lost on the
  // first drag.
  if (companion) companion->transform().SetLocalPosition(p);
}
}  // namespace

void LinkedDragger3Objects::OnDrag(const PointerEventData&) {
  // The camera is tested too: it may have gone since the press.
  if (!isDragging || belt::DeviceInBelt() || !mainCam) return;
  Vec3 w = PointerWorld();
  // With the half at local x 1 on the press, pointer travel of 3 and dragSpeed 0.5, the new x is
  // 2.5.
  float currentX = originalLocalPos.x + (w.x - originalMousePos.x) * dragSpeed;
  if (currentX < minDistance)
    currentX = minDistance;
  else if (currentX > maxDistance)
    currentX = maxDistance;

  // The passive half goes to the mirror image about the parent's origin.
  switch (currentDrag) {
    // The limits apply to the dragged half; the other simply takes the negated value, so limits of
    // -5 to 3 let it range from -3 to 5.
    case DragTarget::Left:
      Place(left.get(), lefts.get(), currentX);
      Place(right.get(), rights.get(), -currentX);
      break;
    case DragTarget::Right:
      Place(right.get(), rights.get(), currentX);
      Place(left.get(), lefts.get(), -currentX);
      break;
    case DragTarget::None:
      break;
  }

  // Derived from the dragged half's clamped x, so the centre pieces stop turning when that half
  // reaches an end.
  Vec3 euler{0, 0, RotationFor(currentX)};
  if (GameObject* c = center.get()) c->transform().SetLocalEulerAngles(euler);
  if (GameObject* c = centers.get()) c->transform().SetLocalEulerAngles(euler);

  // Hands over the clamped x instead of reading it back, so the check concerns the dragged half
  // whichever side that is.
  CheckBoundaryEvents(currentX);
}

// The arrival flags are kept as they are; the halves stay where they were dropped.
void LinkedDragger3Objects::OnPointerUp(const PointerEventData&) {
  isDragging = false;
  currentDrag = DragTarget::None;
}

// ---------------------------------------------------------------- ends

void LinkedDragger3Objects::CheckBoundaryEvents(float currentX) {
  // Outside a drag the call does nothing, neither firing events nor changing the flags.
  if (!isDragging) return;
  bool atMin = Approximately(currentX, minDistance);
  bool atMax = Approximately(currentX, maxDistance);
  // Fires on arrival and stays silent while the half is held there; a check away from the end
  // clears the flag and arms the event again.
  if (atMin && !wasAtMin) {
    onReachMin.Invoke();
    // After a listener has destroyed this component, no further event is fired from it.
    if (destroyed()) return;
  }
  if (atMax && !wasAtMax) onReachMax.Invoke();
  wasAtMin = atMin;
  wasAtMax = atMax;
}

void LinkedDragger3Objects::UpdateBoundaryState() {
  // Anything but Left reads the right half, including None when no drag is in progress.
  const GameObject* o = currentDrag == DragTarget::Left ? left.get() : right.get();
  // With that half unset the flags keep their former values.
  if (!o) return;
  float x = o->transform().localPosition().x;
  wasAtMin = Approximately(x, minDistance);
  wasAtMax = Approximately(x, maxDistance);
}

// ---------------------------------------------------------------- registration

void LinkedDragger3Objects::Register(TypeBuilder<LinkedDragger3Objects>& t) {
  // UpdateBoundaryState is bound by name as well, and it refreshes the flags without firing an
  // event.
  t.Field("left", &LinkedDragger3Objects::left)
      .Field("lefts", &LinkedDragger3Objects::lefts)
      .Field("center", &LinkedDragger3Objects::center)
      .Field("centers", &LinkedDragger3Objects::centers)
      .Field("right", &LinkedDragger3Objects::right)
      .Field("rights", &LinkedDragger3Objects::rights)
      .Field("dragSpeed", &LinkedDragger3Objects::dragSpeed)
      .Field("minDistance", &LinkedDragger3Objects::minDistance)
      .Field("maxDistance", &LinkedDragger3Objects::maxDistance)
      .Field("isLeft", &LinkedDragger3Objects::isLeft)
      .Field("reverseRotation", &LinkedDragger3Objects::reverseRotation)
      .Field("minRotation", &LinkedDragger3Objects::minRotation)
      .Field("maxRotation", &LinkedDragger3Objects::maxRotation)
      .Field("onReachMin", &LinkedDragger3Objects::onReachMin)
      .Field("onReachMax", &LinkedDragger3Objects::onReachMax)
      .Field("mainCam", &LinkedDragger3Objects::mainCam)
      .Field("originalMousePos", &LinkedDragger3Objects::originalMousePos)
      .Field("originalLocalPos", &LinkedDragger3Objects::originalLocalPos)
      .Field("wasAtMin", &LinkedDragger3Objects::wasAtMin)
      .Field("wasAtMax", &LinkedDragger3Objects::wasAtMax)
      .Field("currentDrag", &LinkedDragger3Objects::currentDrag)
      .Method("CheckBoundaryEvents", &LinkedDragger3Objects::CheckBoundaryEvents)
      .Method("UpdateBoundaryState", &LinkedDragger3Objects::UpdateBoundaryState);
}

VT_REGISTER_COMPONENT(LinkedDragger3Objects);

}  // namespace vantor
