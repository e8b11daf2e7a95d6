// Component helpers that forward to the world.
#include "platform/core/component.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {

void Component::SetEnabled(bool on) {
  if (on == enabled_ || destroyed_) return;
  enabled_ = on;
  World::Get().OnComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return !destroyed_ && enabled_ && object_ && object_->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine r) { return World::Get().StartRoutine(this, std::move(r)); }

RoutineId Component::StartCoroutine(const std::string& method) {
  const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr;
  if (!m || !m->isRoutine) {
    Log::Error("StartCoroutine: no routine '" + method + "' on " + (type_ ? type_->name : std::string("?")));
    return 0;
  }
  m->call(*this, nullptr);
  return 0;
}

void Component::StopCoroutine(RoutineId id) { World::Get().StopRoutine(id); }
void Component::StopAllCoroutines() { World::Get().StopRoutines(this); }

void Component::Invoke(const std::string& method, float delay) { World::Get().Schedule(this, method, delay, 0); }
void Component::InvokeRepeating(const std::string& method, float delay, float repeat) {
  World::Get().Schedule(this, method, delay, repeat);
}
void Component::CancelInvoke(const std::string& method) { World::Get().CancelScheduled(this, method); }
void Component::CancelInvoke() { World::Get().CancelScheduled(this, ""); }
bool Component::IsInvoking(const std::string& method) const { return World::Get().IsScheduled(this, method); }

}  // namespace vt
