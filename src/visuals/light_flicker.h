// A light whose intensity flickers below its resting value with a fresh
// noise sample every frame.
#pragma once

#include "common/types.h"

namespace vt {
class Light2D;
}

namespace vantor {

class LightFlicker : public Component {
 public:
  bool flicker = true;            // off leaves the light as it is
  float flickerIntensity = 0.5f;  // light intensity units, swing around the start value

  void Awake() override;
  void Update() override;

  float base() const { return baseIntensity; }

  static void Register(TypeBuilder<LightFlicker>& t);

 private:
  float baseIntensity = 0;
  Ref<Light2D> lightComp;
};

}  // namespace vantor
