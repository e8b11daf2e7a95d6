// The belt: open or closed, the card on its side, the character on screen, the
// two card-reading overlays; closing it transforms with the inserted card or
// releases the transformation.
#pragma once

#include "common/types.h"

namespace vt {
class Animator;
class Toggle;
class PostVolume;
}  // namespace vt

namespace vantor {

class VantorCard;
class VantorEffect;
class Zentab;

class VantorDriver : public Component {
 public:
  static inline Ref<VantorDriver> instance;

  Ref<GameObject> SetBelt;
  Ref<GameObject> Belt;
  VantorDriverSState vantorDriverSState = VantorDriverSState::Open;
  VantorState vantorState = VantorState::None;
  Ref<Animator> lightAnimator;
  Ref<Animator> animator;
  Ref<Animator> openEffectAni;
  Ref<GameObject> CardPos;
  Ref<VantorCard> curCard;
  Ref<VantorEffect> vantorEffectRed;
  Ref<VantorEffect> vantorEffectYellpw;
  Ref<Toggle> toggle;
  Ref<GameObject> curChar;
  Ref<GameObject> CharPos;
  Ref<GameObject> circlemask;
  bool isShowingZentab = false;
  Ref<Zentab> zentab;
  Ref<PostVolume> volume;

  void Awake() override;

  void OpenDriver();
  void CloseDriver();
  void ZentabDriver();
  void InitDefaultChar();
  void FlyCurCard();
  bool isYellow() const;

  // The overlay of the colour of `curCard` (yellow for final cards).
  VantorEffect* OverlayFor(const VantorCard& card) const;
  // The video switch is on (false without a switch).
  bool VideoOn() const;
  // The device is in the belt; no device controller counts as not.
  bool DeviceInBelt() const;

  static void Register(TypeBuilder<VantorDriver>& t);
};

// The put-on-the-belt button.
class SetBelt : public Component {
 public:
  Ref<GameObject> belt;
  void OnPointerClick(const PointerEventData&) override { Press(); }
  void Press();
  static void Register(TypeBuilder<SetBelt>& t);
};

}  // namespace vantor
