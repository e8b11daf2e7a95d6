// An effect that removes or hides itself a set time after each enable, and
// can shake the camera from a clip event.
#pragma once

#include "common/types.h"

namespace vantor {

class DestroyEffect : public Component {
 public:
  bool waitToDestroy = false;     // on enable: destroy the object after waitTime
  bool waitToDisable = false;     // on enable: deactivate the object after waitTime
  float waitTime = 0;             // seconds
  bool destroyOnDisable = false;  // destroy the object when it is deactivated

  void OnEnable() override;
  void OnDisable() override;

  void ToDestroyEffect();
  void ToDisableEffect();
  void ToShake();

  static void Register(TypeBuilder<DestroyEffect>& t);
};

}  // namespace vantor
