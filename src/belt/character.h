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
  Ref<Animator> eyeAnimator;                          // optional; fires "eye" for the eye flash
  Ref<Animator> lightAnimator;                        // optional; fires "light" for the light flash
  float flashTime = 0;                                // seconds from start to the eye and light flashes; -1 means never
  std::vector<Ref<GameObject>> SetActiveBeforeFlash;  // parts shown with the eye flash, hidden on swap or invisibility
  std::string triggerName = "henshin";  // the trigger PlayHenshin fires on the character's own animation controller

  void Awake() override;
  void Start() override;

  virtual void FlashEye();
  virtual void FlashLight();
  void SetOtherItem(bool isB);
  void SetSpriteTrue();  // "SetSpriteTure" in data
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
