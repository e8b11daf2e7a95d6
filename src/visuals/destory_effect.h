// An effect that removes or hides itself a set time after each enable, and
// can shake the camera from a clip event.
#pragma once

#include "common/types.h"

namespace vantor {

class DestoryEffect : public Component {
 public:
  bool waitToDes = false;
  bool waitToDisa = false;
  float waitTime = 0;  // seconds
  bool DestroyOnDisable = false;

  void OnEnable() override;
  void OnDisable() override;

  void ToDestoryEffect();
  void ToDisableEffect();
  void ToShake();

  static void Register(TypeBuilder<DestoryEffect>& t);
};

}  // namespace vantor
