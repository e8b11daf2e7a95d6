// Flicker: base - depth + noise x depth. A light cannot go below dark, so a
// depth larger than the resting intensity (the belt's lights rest at 0)
// bottoms out at 0 instead of going negative.
#include "visuals/light_flicker.h"

#include <algorithm>

#include "platform/core/registry.h"
#include "platform/render/light_2d.h"
#include "platform/time/random.h"

namespace vantor {

using namespace vt;

void LightFlicker::Awake() {
  lightComp = Ref<Light2D>(GetComponent<Light2D>());
  if (Light2D* l = lightComp.get()) baseIntensity = l->intensity;
}

void LightFlicker::Update() {
  if (!flicker) return;
  Light2D* l = lightComp.get();
  if (!l) return;
  const float r = Random::Range(0.0f, 1000.0f);
  const float n = Clamp01(PerlinNoise(r, static_cast<float>(Time::time())));
  l->intensity = std::max(0.0f, (baseIntensity - flickerIntensity) + n * flickerIntensity);
}

void LightFlicker::Register(TypeBuilder<LightFlicker>& t) {
  t.Field("flicker", &LightFlicker::flicker).Field("flickerIntensity", &LightFlicker::flickerIntensity);
}

VT_REGISTER_COMPONENT(LightFlicker);

}  // namespace vantor
