// An effect that removes or hides itself a set time after each enable, and
// can shake the camera from a clip event.
#pragma once

#include "common/types.h"

namespace vantor {

class DestoryEffect : public Component {
 public:
  bool waitToDes = false;         // on enable: destroy the object after waitTime
  bool waitToDisa = false;        // on enable: deactivate the object after waitTime
  float waitTime = 0;             // seconds
  bool DestroyOnDisable = false;  // destroy the object when it is deactivated

  void OnEnable() override;
  void OnDisable() override;

  void ToDestoryEffect();
  void ToDisableEffect();
  void ToShake();

  static void Register(TypeBuilder<DestoryEffect>& t);
};

}  // namespace vantor
