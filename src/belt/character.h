// The component on every character: its sprite, its eye and light flashes, and
// the small hand-over operations its own animations call at chosen frames.
#pragma once

#include "common/types.h"

namespace vt {
class Animator;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

class Character : public Component {
 public:
  Ref<SpriteRenderer> spriteRenderer;
  Ref<Animator> eyeAnimator;
  Ref<Animator> lightAnimator;
  float flashTime = 0;
  std::vector<Ref<GameObject>> SetActiveBeforeFlash;
  std::string triggerName = "henshin";

  void Awake() override;
  void Start() override;

  virtual void FlashEye();
  virtual void FlashLight();
  void SetOtherItem(bool isB);
  void SetSpriteTure();
  void SetSpriteFalse();
  void PlayHenshin();
  void SetCurChar();
  void SetCurCharMaskOut();
  void SetNewCharMaskIn();
  void SetNewCharNoMask();
  void DestroyCurChar();
  void SetNewChar();
  void ChangeChar();
  void ChangeCharFast();
  void ChangeCharSlow();
  void ToShake();
  void ToSmallShake();
  void BackToDefault();
  void SetGray();
  void DestroySelf();

  static void Register(TypeBuilder<Character>& t);

 protected:
  // The start-up step: schedules the flashes (a derived character may add to it).
  virtual void OnStartUp();

 private:
  void CrossFade(float seconds);
};

}  // namespace vantor
