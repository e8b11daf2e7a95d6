// Each enable schedules its own removal. A call still pending from an earlier
// enable is cancelled first: deactivation does not end calls scheduled by
// name, and a stale one would otherwise act early, before this enable's delay.
#include "visuals/destroy_effect.h"

#include "platform/core/registry.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;

void DestroyEffect::OnEnable() {
  CancelInvoke("ToDestoryEffect");
  CancelInvoke("ToDisableEffect");
  if (waitToDestroy)
    Invoke("ToDestoryEffect", waitTime);
  else if (waitToDisable)
    Invoke("ToDisableEffect", waitTime);
}

void DestroyEffect::OnDisable() {
  if (destroyOnDisable) Destroy(gameObject());
}

void DestroyEffect::ToDestroyEffect() { Destroy(gameObject()); }

void DestroyEffect::ToDisableEffect() { gameObject()->SetActive(false); }

void DestroyEffect::ToShake() { CameraShake::Request(0.1f, 0.1f); }

void DestroyEffect::Register(TypeBuilder<DestroyEffect>& t) {
  t.Field("waitToDes", &DestroyEffect::waitToDestroy)
      .Field("waitToDisa", &DestroyEffect::waitToDisable)
      .Field("waitTime", &DestroyEffect::waitTime)
      .Field("DestroyOnDisable", &DestroyEffect::destroyOnDisable)
      .Method("ToDestoryEffect", &DestroyEffect::ToDestroyEffect)
      .Method("ToDisableEffect", &DestroyEffect::ToDisableEffect)
      .Method("ToShake", &DestroyEffect::ToShake);
}

// Registered under the name scene data has always used for it.
static ::vt::ComponentRegistrar<DestroyEffect> vtRegistrar_DestroyEffect("DestoryEffect");

}  // namespace vantor
