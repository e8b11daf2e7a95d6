// The camera service: short random shakes, and timed moves to two stored poses.
#pragma once

#include "common/types.h"

namespace vantor {

class CameraShake : public Component {
 public:
  static inline Ref<CameraShake> instance;

  float shakeAmount = 0.1f;    // radius of the current shake's random offset; world units
  float shakeDuration = 0.5f;  // length of the current shake; seconds
  bool isShaking = false;      // a shake is running
  Vec3 originalPosition;       // rest position every shake offsets from and restores; world space, world units

  Vec3 OriPos;          // home pose position; world space, world units
  float Orisize = 0;    // home pose orthographic size (half the view height); world units
  float Oritime = 0;    // length of the move to the home pose; seconds
  Vec3 Oriro;           // home pose rotation; Euler angles, degrees
  Vec3 Card1Pos;        // card pose position; world space, world units
  float Card1size = 0;  // card pose orthographic size (half the view height); world units
  float Card1time = 0;  // length of the move to the card pose; seconds
  Vec3 Card1ro;         // card pose rotation; Euler angles, degrees

  void Awake() override;
  void Start() override;

  void ToShake(float amount, float duration);
  // ToShake on the shared instance, when there is one.
  static void Request(float amount, float duration);
  void OriMove();
  void Card1Move();
  Routine Shake();
  Routine MoveZoomAndRotateCamera(Vec3 targetPosition, float targetSize, Vec3 targetEulerAngles, float duration);

  static void Register(TypeBuilder<CameraShake>& t);
};

}  // namespace vantor
