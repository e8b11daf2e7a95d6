// Character presenter: flashes after a set time, and the hand-over operations
// that characters' own animations call. "The belt's current character" is
// always read from the belt at the moment of the call.
#include "belt/character.h"

#include "belt/vantor_driver.h"
#include "common/belt_state.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"
#include "services/camera_shake.h"

namespace vantor {

using namespace vt;

namespace {
// Null when the belt has no current character or that character has no sprite renderer, so callers
// test the result before use.
SpriteRenderer* CurCharSprite() {
  GameObject* c = belt::CurChar();
  return c ? c->GetComponent<SpriteRenderer>() : nullptr;
}
}  // namespace

void Character::Awake() { spriteRenderer = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>()); }

void Character::Start() { OnStartUp(); }

void Character::OnStartUp() {
  // Each flash needs its own animator, and both use the same delay: with flashTime 2 they fire
  // together two seconds after start-up. Invoke takes the methods by name, the same names that
  // Register lists.
  if (eyeAnimator && flashTime != -1) Invoke("FlashEye", flashTime);
  if (lightAnimator && flashTime != -1) Invoke("FlashLight", flashTime);
}

// Shows the sprite and the listed parts before the trigger, so a character that starts hidden is
// visible when its eyes flash.
void Character::FlashEye() {
  SetOtherItem(true);
  Fire(eyeAnimator, "eye");
}

void Character::FlashLight() { Fire(lightAnimator, "light"); }

// isB reaches only the listed parts: the character's own sprite is switched on even when isB is
// false, so hiding the parts does not hide the character.
void Character::SetOtherItem(bool isB) {
  SetSpriteTrue();
  for (auto& o : SetActiveBeforeFlash)
    if (GameObject* g = o.get()) g->SetActive(isB);
}

void Character::SetSpriteTrue() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->SetEnabled(true);
}

void Character::SetSpriteFalse() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->SetEnabled(false);
}

void Character::PlayHenshin() { Fire(GetComponent<Animator>(), triggerName); }

// Fades this character in and makes it the belt's current one only when the 0.25 s fade ends;
// until then CurCharSprite still finds the previous one. The renderer is not enabled here.
void Character::SetCurChar() {
  SpriteRenderer* sr = spriteRenderer.get();
  if (!sr) return;
  // The component may be gone before the fade ends, so the callback holds a Ref and tests it
  // instead of capturing this.
  Ref<Character> self(this);
  DOFade(sr, 1, 0.25f).OnComplete([self] {
    if (Character* c = self.get()) c->DestroyCurChar();
  });
}

void Character::SetCurCharMaskOut() {
  if (SpriteRenderer* sr = CurCharSprite()) sr->maskInteraction = MaskInteraction::VisibleOutsideMask;
}

void Character::SetNewCharMaskIn() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->maskInteraction = MaskInteraction::VisibleInsideMask;
}

void Character::SetNewCharNoMask() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->maskInteraction = MaskInteraction::None;
}

void Character::DestroyCurChar() {
  VantorDriver* d = VantorDriver::instance.get();
  if (!d) return;
  // The comparison keeps a character that is already current from destroying itself, so a second
  // call changes nothing.
  if (GameObject* old = d->curChar.get(); old && old != gameObject()) Destroy(old);
  d->curChar = Ref<GameObject>(gameObject());
}

void Character::SetNewChar() {
  if (SpriteRenderer* sr = CurCharSprite()) DOFade(sr, 0, 0.25f);
}

void Character::CrossFade(float seconds) {
  // When this character is already the current one, skipping the fade-out keeps two opposite fades
  // off the same sprite.
  if (SpriteRenderer* old = CurCharSprite(); old && old != spriteRenderer.get()) DOFade(old, 0, seconds);
  SpriteRenderer* sr = spriteRenderer.get();
  if (!sr) return;
  Ref<Character> self(this);
  DOFade(sr, 1, seconds).OnComplete([self] {
    if (Character* c = self.get()) c->DestroyCurChar();
  });
  // Fading the alpha does not enable a renderer that SetSpriteFalse switched off, so it is
  // switched on here.
  SetSpriteTrue();
}

void Character::ChangeChar() { CrossFade(0.25f); }
void Character::ChangeCharSlow() { CrossFade(0.5f); }

// Hands over without a fade: the belt's current character has changed by the time this returns.
void Character::ChangeCharFast() {
  DestroyCurChar();
  SetSpriteTrue();
}

void Character::ToShake() { CameraShake::Request(0.1f, 0.1f); }

void Character::ToSmallShake() { CameraShake::Request(0.05f, 0.05f); }

// Makes a new plain form the current character. The previous one is left where it is; removing it
// takes a separate call such as DestroySelf.
void Character::BackToDefault() {
  VantorDriver* d = VantorDriver::instance.get();
  if (!d || !d->CharPos) return;
  GameObject* o = Instantiate("Prefabs/Character/People", &d->CharPos->transform());
  if (o) d->curChar = Ref<GameObject>(o);
}

void Character::SetGray() {
  if (SpriteRenderer* sr = CurCharSprite()) DOTween::To(sr, &sr->material.saturation, 0, 0.5f);
}

void Character::DestroySelf() { Destroy(gameObject()); }

void Character::Register(TypeBuilder<Character>& t) {
  t.Field("eyeAnimator", &Character::eyeAnimator)
      .Field("lightAnimator", &Character::lightAnimator)
      .Field("flashTime", &Character::flashTime)
      .Field("SetActiveBeforeFlash", &Character::SetActiveBeforeFlash)
      .Field("triggerName", &Character::triggerName)
      .Method("FlashEye", &Character::FlashEye)
      .Method("FlashLight", &Character::FlashLight)
      .Method("SetOtherItem", &Character::SetOtherItem)
      .Method("SetSpriteTure", &Character::SetSpriteTrue)
      .Method("SetSpriteFalse", &Character::SetSpriteFalse)
      .Method("PlayHenshin", &Character::PlayHenshin)
      .Method("SetCurChar", &Character::SetCurChar)
      .Method("SetCurCharMaskOut", &Character::SetCurCharMaskOut)
      .Method("SetNewCharMaskIn", &Character::SetNewCharMaskIn)
      .Method("SetNewCharNoMask", &Character::SetNewCharNoMask)
      .Method("DestroyCurChar", &Character::DestroyCurChar)
      .Method("SetNewChar", &Character::SetNewChar)
      .Method("ChangeChar", &Character::ChangeChar)
      .Method("ChangeCharFast", &Character::ChangeCharFast)
      .Method("ChangeCharSlow", &Character::ChangeCharSlow)
      .Method("ToShake", &Character::ToShake)
      .Method("ToSmallShake", &Character::ToSmallShake)
      .Method("BackToDefault", &Character::BackToDefault)
      .Method("SetGray", &Character::SetGray)
      .Method("DestroySelf", &Character::DestroySelf);
}

VT_REGISTER_COMPONENT(Character);

}  // namespace vantor
