// The camera service: short random shakes, and timed moves to two stored poses.
#pragma once

#include "common/types.h"

namespace vantor {

class CameraShake : public Component {
 public:
  static inline Ref<CameraShake> instance;

  float shakeAmount = 0.1f;
  float shakeDuration = 0.5f;
  bool isShaking = false;
  Vec3 originalPosition;

  Vec3 OriPos;
  float Orisize = 0;
  float Oritime = 0;
  Vec3 Oriro;
  Vec3 Card1Pos;
  float Card1size = 0;
  float Card1time = 0;
  Vec3 Card1ro;

  void Awake() override;
  void Start() override;

  void Toshake(float Amount, float Duration);
  // Toshake on the shared instance, when there is one.
  static void Request(float amount, float duration);
  void OriMove();
  void Card1Move();
  Routine Shake();
  Routine MoveZoomAndRotateCamera(Vec3 targetPosition, float targetSize, Vec3 targetEulerAngles, float duration);

  static void Register(TypeBuilder<CameraShake>& t);
};

}  // namespace vantor
