// Camera shakes and pose moves. Every shake reads the shared amount, duration
// and rest position anew on each step, so overlapping shakes share them.
#include "services/camera_shake.h"

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/time/random.h"

namespace vantor {

using namespace vt;

void CameraShake::Awake() { instance = Ref<CameraShake>(this); }

void CameraShake::Start() { originalPosition = transform().position(); }

void CameraShake::ToShake(float amount, float duration) {
  shakeAmount = amount;
  shakeDuration = duration;
  StartCoroutine(Shake());
}

void CameraShake::Request(float amount, float duration) {
  if (CameraShake* s = instance.get()) s->ToShake(amount, duration);
}

Routine CameraShake::Shake() {
  isShaking = true;
  originalPosition = transform().position();
  float elapsed = 0;
  bool first = true;
  for (;;) {
    if (!first) elapsed += Time::deltaTime();
    first = false;
    if (elapsed >= shakeDuration) {
      isShaking = false;
      transform().SetPosition(originalPosition);
      co_return;
    }
    transform().SetPosition(originalPosition + Random::insideUnitSphere() * shakeAmount);
    co_await NextFrame{};
  }
}

void CameraShake::OriMove() { StartCoroutine(MoveZoomAndRotateCamera(OriPos, Orisize, Oriro, Oritime)); }
void CameraShake::Card1Move() { StartCoroutine(MoveZoomAndRotateCamera(Card1Pos, Card1size, Card1ro, Card1time)); }

Routine CameraShake::MoveZoomAndRotateCamera(Vec3 targetPosition, float targetSize, Vec3 targetEulerAngles,
                                             float duration) {
  Vec3 startPos = transform().position();
  Vec3 startEuler = transform().eulerAngles();  // each in [0, 360)
  float elapsed = 0;
  while (elapsed < duration) {
    elapsed += Time::deltaTime();
    float t = Clamp01(elapsed / duration);
    transform().SetPosition(startPos + (targetPosition - startPos) * t);
    // Plain numbers, no wrapping: 350° to 10° turns back through 180°.
    transform().SetEulerAngles(startEuler + (targetEulerAngles - startEuler) * t);
    co_await NextFrame{};
  }
  transform().SetPosition(targetPosition);
  if (Camera* cam = Camera::main.get()) cam->orthographicSize = targetSize;
  transform().SetEulerAngles(targetEulerAngles);
}

void CameraShake::Register(TypeBuilder<CameraShake>& t) {
  t.Field("shakeAmount", &CameraShake::shakeAmount)
      .Field("shakeDuration", &CameraShake::shakeDuration)
      .Field("isShaking", &CameraShake::isShaking)
      .Field("originalPosition", &CameraShake::originalPosition)
      .Field("OriPos", &CameraShake::OriPos)
      .Field("Orisize", &CameraShake::Orisize)
      .Field("Oritime", &CameraShake::Oritime)
      .Field("Oriro", &CameraShake::Oriro)
      .Field("Card1Pos", &CameraShake::Card1Pos)
      .Field("Card1size", &CameraShake::Card1size)
      .Field("Card1time", &CameraShake::Card1time)
      .Field("Card1ro", &CameraShake::Card1ro)
      .Method("OriMove", &CameraShake::OriMove)
      .Method("Card1Move", &CameraShake::Card1Move);
}

VT_REGISTER_COMPONENT(CameraShake);

}  // namespace vantor
