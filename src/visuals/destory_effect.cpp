// Each enable schedules its own removal. A call still pending from an earlier
// enable is cancelled first: deactivation does not end calls scheduled by
// name, and a stale one would otherwise act early, before this enable's delay.
#include "visuals/destory_effect.h"

#include "platform/core/registry.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;

void DestoryEffect::OnEnable() {
  CancelInvoke("ToDestoryEffect");
  CancelInvoke("ToDisableEffect");
  if (waitToDes)
    Invoke("ToDestoryEffect", waitTime);
  else if (waitToDisa)
    Invoke("ToDisableEffect", waitTime);
}

void DestoryEffect::OnDisable() {
  if (DestroyOnDisable) Destroy(gameObject());
}

void DestoryEffect::ToDestoryEffect() { Destroy(gameObject()); }

void DestoryEffect::ToDisableEffect() { gameObject()->SetActive(false); }

void DestoryEffect::ToShake() { CameraShake::Request(0.1f, 0.1f); }

void DestoryEffect::Register(TypeBuilder<DestoryEffect>& t) {
  t.Field("waitToDes", &DestoryEffect::waitToDes)
      .Field("waitToDisa", &DestoryEffect::waitToDisa)
      .Field("waitTime", &DestoryEffect::waitTime)
      .Field("DestroyOnDisable", &DestoryEffect::DestroyOnDisable)
      .Method("ToDestoryEffect", &DestoryEffect::ToDestoryEffect)
      .Method("ToDisableEffect", &DestoryEffect::ToDisableEffect)
      .Method("ToShake", &DestoryEffect::ToShake);
}

VT_REGISTER_COMPONENT(DestoryEffect);

}  // namespace vantor
