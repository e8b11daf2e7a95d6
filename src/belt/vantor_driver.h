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

  Ref<GameObject> SetBelt;  // the put-on-the-belt button; shown again on release
  Ref<GameObject> Belt;     // the belt itself; hidden on release
  VantorDriverSState vantorDriverSState = VantorDriverSState::Open;  // open or closed; the scene sets the start
  VantorState vantorState = VantorState::None;  // attack mode left by the last attack card, for the final-attack video
  Ref<Animator> lightAnimator;                  // the belt's lights ("flash", "henshin", "wait", ...)
  Ref<Animator> animator;                       // the belt's body ("pull", and the device's triggers)
  Ref<Animator> openEffectAni;                  // the opening effect shown while the device is on screen ("open")
  Ref<GameObject> CardPos;                      // parent under which a chosen card is created
  Ref<VantorCard> curCard;                      // the card on the belt side; at most one exists
  Ref<VantorEffect> vantorEffectRed;            // the card-reading overlay for ordinary cards
  Ref<VantorEffect> vantorEffectYellow;         // "vantorEffectYellpw" in data; the overlay for final cards
  Ref<Toggle> toggle;                           // the switch that allows videos; only its on-state is read
  Ref<GameObject> curChar;                      // the character on screen; its object name is its identity
  Ref<GameObject> CharPos;                      // parent under which every character is created
  Ref<GameObject> circlemask;                   // the circular sprite mask of the circle-wipe swap
  bool isShowingZentab = false;                 // the completion device is on screen
  Ref<Zentab> zentab;                           // the completion device controller
  Ref<PostVolume> volume;                       // the scene's post-processing volume; contrast and bloom are tweened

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

}  // namespace vantor
