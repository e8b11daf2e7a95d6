// The axis-constrained dragger: pointer to drag line, range clamp, end events
// and the return to the rest position.
#include "input/axis_constrained_dragger.h"

#include <cmath>

#include "platform/core/component_log.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"

namespace vantor {

using namespace vt;

// The closing boundary update records whether the object already rests at an end, so an end it
// starts on does not count as an arrival.
void AxisConstrainedDragger::Start() {
  mainCam = Camera::main;
  // The cast to unsigned lets one comparison catch both sides: -1 turns into 4294967295, which is
  // above Z just as 3 is.
  if (static_cast<uint32_t>(moveAxis) > static_cast<uint32_t>(Axis::Z))
    ComponentLog::Warning(*this, "unknown moveAxis " + std::to_string(static_cast<int32_t>(moveAxis)) +
                                     " (set moveAxis to X, Y or Z); the object will not move");
  // Written as a negated "above 0" so that a NaN speed is reported too; EndDrag tests the same
  // condition and takes the immediate return.
  if (smoothReset && !(resetSpeed > 0))
    ComponentLog::Warning(*this,
                          "resetSpeed must be above 0 (set resetSpeed, or smoothReset to false); returning at once "
                          "instead");
  UpdateBoundaryStates();
}

// Forgets the rest position, so the first press after a disable captures the object's position at
// that time as the new one.
void AxisConstrainedDragger::OnDisable() { haveDrag = false; }

// ---------------------------------------------------------------- geometry

Vec3 AxisConstrainedDragger::AxisDirection() const {
  // These directions are in world space and turn with the object, so the drag line follows its
  // current rotation.
  switch (moveAxis) {
    case Axis::X:
      return transform().right();
    case Axis::Y:
      return transform().up();
    case Axis::Z:
      return transform().forward();
  }
  return {};  // an unknown axis pins the object to its rest position
}

Vec3 AxisConstrainedDragger::ProjectToAxis(Vec3 inputPos) const {
  // Relies on a direction of unit length. With the rest position at (1, 2, 0) and direction (1, 0,
  // 0), an input of (4, 7, 0) gives t = 3 and the point (4, 2, 0). A zero direction gives t = 0
  // and thus the rest position.
  Vec3 d = AxisDirection();
  float t = Vec3::Dot(inputPos - initialPosition, d);
  return initialPosition + d * t;
}

// The pointer lies in the plane at the object's current depth.
Vec3 AxisConstrainedDragger::PointerWorld(Vec2 screen) const {
  // There is no null check here: callers must test mainCam first.
  Camera* cam = mainCam.get();
  Vec3 s = cam->WorldToScreenPoint(transform().position());
  return cam->ScreenToWorldPoint({screen.x, screen.y, s.z});
}

namespace {
// Returns a pointer into the caller's vector so that the clamp can write through it; null stands
// for an unknown axis.
float* RangeCoordinate(Vec3& p, AxisConstrainedDragger::Axis a) {
  switch (a) {
    case AxisConstrainedDragger::Axis::X:
      return &p.x;
    case AxisConstrainedDragger::Axis::Y:
      return &p.y;
    case AxisConstrainedDragger::Axis::Z:
      return &p.z;
  }
  return nullptr;
}
}  // namespace

Vec3 AxisConstrainedDragger::ApplyRangeLimitation(Vec3 pos) const {
  const Transform* parent = transform().parent();
  // The range is measured in the parent's space. With an unrotated, unscaled parent at x = 10 and
  // max = 5, a world x of 17 becomes local 7, is clamped to 5 and goes back out as world 15.
  Vec3 p = parent ? parent->InverseTransformPoint(pos) : pos;
  if (float* c = RangeCoordinate(p, moveAxis)) {
    if (*c < min)
      *c = min;
    else if (*c > max)
      *c = max;
  }
  return parent ? parent->TransformPoint(p) : p;
}

float AxisConstrainedDragger::GetAxisValue(Vec3 worldPos) const {
  const Transform* parent = transform().parent();
  Vec3 p = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
  const float* c = RangeCoordinate(p, moveAxis);
  // An unknown axis reads as 0, so the boundary checks still get a defined number.
  return c ? *c : 0.0f;
}

// ---------------------------------------------------------------- ends

void AxisConstrainedDragger::UpdateBoundaryStates() {
  // Records the ends without firing anything; CheckBoundaryEvents compares against these flags to
  // tell an arrival from a stay.
  float v = GetAxisValue(transform().position());
  wasAtMin = std::fabs(v - min) <= EPSILON;
  wasAtMax = std::fabs(v - max) <= EPSILON;
}

void AxisConstrainedDragger::CheckBoundaryEvents() {
  // Measured once: listeners and the release may move the object.
  float v = GetAxisValue(transform().position());
  bool atMin = std::fabs(v - min) <= EPSILON;
  bool atMax = std::fabs(v - max) <= EPSILON;
  // Fires on the change from away to arrived, so holding the object against the end does not
  // repeat the event.
  if (atMin && !wasAtMin) {
    onMinEvent.Invoke();
    // A listener may destroy this component, so neither the release nor the flags are touched
    // after that.
    if (destroyed()) return;
    EndDrag();
  }
  if (atMax && !wasAtMax) {
    onMaxEvent.Invoke();
    if (destroyed()) return;
    EndDrag();
  }
  // These flags describe the position measured above, not where a release may have put the object
  // since; the next press refreshes them.
  wasAtMin = atMin;
  wasAtMax = atMax;
}

// The release steps. A drag ends once: a release after an end event already
// ended it (or after a refused press) starts no second return.
void AxisConstrainedDragger::EndDrag() {
  if (!isDragging) return;
  isDragging = false;
  // canDrag is read after the end event's listeners: a listener that locks the
  // object keeps it at the end it reached.
  if (!resetOnRelease || !canDrag) return;
  if (smoothReset && resetSpeed > 0) {
    // Stops an earlier return before starting another, so that two routines do not both write the
    // position.
    StopCoroutine(resetRoutine_);
    resetRoutine_ = StartCoroutine(SmoothReset());
  } else {
    transform().SetPosition(initialPosition);
  }
}

// Closes a fraction of the remaining gap per frame: at resetSpeed 5 and a frame of 0.02 s that is
// 0.1, so a gap of 1 shrinks to 0.9, then 0.81.
Routine AxisConstrainedDragger::SmoothReset() {
  for (;;) {
    Vec3 pos = transform().position();
    // A fractional approach gets ever closer without landing, so the loop stops within 0.01 and
    // the last line sets the exact rest position.
    if (Vec3::Distance(pos, initialPosition) <= 0.01f) break;
    // The clamp keeps a long frame from overshooting: 5 × 0.3 s would be 1.5 gaps, and becomes
    // exactly one.
    transform().SetPosition(pos + (initialPosition - pos) * Clamp01(resetSpeed * Time::deltaTime()));
    co_await NextFrame{};
  }
  transform().SetPosition(initialPosition);
}

// ---------------------------------------------------------------- pointer

void AxisConstrainedDragger::OnPointerDown(const PointerEventData& e) {
  if (!mainCam || !canDrag) return;
  // The grabbed object follows the pointer alone: a return in progress stops.
  StopCoroutine(resetRoutine_);
  resetRoutine_ = 0;
  Vec3 pos = transform().position();
  // Captured once until the next disable. A later press, even one that interrupts a return
  // halfway, must not turn that halfway point into the rest position.
  if (!haveDrag) {
    initialPosition = pos;
    haveDrag = true;
  }
  // Must come after the capture above, because the projection measures from initialPosition.
  originalMousePosProj = ProjectToAxis(PointerWorld(e.position));
  originalObjectPos = pos;
  isDragging = true;
  // Refreshes the flags from the present position, so pressing an object that already sits at an
  // end does not fire that end's event again.
  UpdateBoundaryStates();
}

void AxisConstrainedDragger::OnDrag(const PointerEventData& e) {
  if (!isDragging || !mainCam) return;
  Vec3 q = ProjectToAxis(PointerWorld(e.position));
  // Travel is measured from the press rather than from the last move, so errors do not add up and
  // the object does not jump to the pointer. A pointer 3 units along the line at dragSpeed 0.5
  // moves the object 1.5.
  Vec3 delta = (q - originalMousePosProj) * dragSpeed;
  if (reverseDirection) delta = -delta;
  Vec3 target = originalObjectPos + delta;
  // The clamp works on a coordinate in the parent's space; the projection after it puts the result
  // back on the drag line.
  transform().SetPosition(ProjectToAxis(ApplyRangeLimitation(target)));
  // Has to follow the move, since the check reads the object's position from its transform.
  CheckBoundaryEvents();
}

void AxisConstrainedDragger::OnPointerUp(const PointerEventData&) { EndDrag(); }

// ---------------------------------------------------------------- registration

void AxisConstrainedDragger::Register(TypeBuilder<AxisConstrainedDragger>& t) {
  // The wasAtMin and wasAtMax flags and the return routine's id are not bound here; Start and each
  // accepted press work the flags out anew.
  t.Field("moveAxis", &AxisConstrainedDragger::moveAxis)
      .Field("resetOnRelease", &AxisConstrainedDragger::resetOnRelease)
      .Field("smoothReset", &AxisConstrainedDragger::smoothReset)
      .Field("resetSpeed", &AxisConstrainedDragger::resetSpeed)
      .Field("dragSpeed", &AxisConstrainedDragger::dragSpeed)
      .Field("reverseDirection", &AxisConstrainedDragger::reverseDirection)
      .Field("useLocalRange", &AxisConstrainedDragger::useLocalRange)
      .Field("min", &AxisConstrainedDragger::min)
      .Field("max", &AxisConstrainedDragger::max)
      .Field("onMinEvent", &AxisConstrainedDragger::onMinEvent)
      .Field("onMaxEvent", &AxisConstrainedDragger::onMaxEvent)
      .Field("initialPosition", &AxisConstrainedDragger::initialPosition)
      .Field("originalMousePosProj", &AxisConstrainedDragger::originalMousePosProj)
      .Field("originalObjectPos", &AxisConstrainedDragger::originalObjectPos)
      .Field("mainCam", &AxisConstrainedDragger::mainCam)
      .Field("isDragging", &AxisConstrainedDragger::isDragging)
      .Field("canDrag", &AxisConstrainedDragger::canDrag)
      .Field("haveDrag", &AxisConstrainedDragger::haveDrag)
      .Method("UpdateBoundaryStates", &AxisConstrainedDragger::UpdateBoundaryStates)
      .Method("CheckBoundaryEvents", &AxisConstrainedDragger::CheckBoundaryEvents)
      .Method("SmoothReset", &AxisConstrainedDragger::SmoothReset);
}

VT_REGISTER_COMPONENT(AxisConstrainedDragger);

}  // namespace vantor
