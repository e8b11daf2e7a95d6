// The card's attack effects, bound to its AfterHenshin event in the card
// templates: the attack modes the final attack reads, clones, invisibility,
// the metal skin, after-image dashes and the clock-up mode with its taps.
// Owned by its VantorCard, whose fields (canAttack, cuCnt, isFs, fs1, fs2) hold
// their state.
#pragma once

#include "common/types.h"

namespace vantor {

class VantorCard;

class CardAttacks {
 public:
  explicit CardAttacks(VantorCard& card) : card_(card) {}
  CardAttacks(const CardAttacks&) = delete;
  CardAttacks& operator=(const CardAttacks&) = delete;

  // The mode the final-attack video reads ("SetSlash", "SetBlast", "SetNone").
  static void SetMode(VantorState s);
  void Clones();           // "SetFs": two clones step out, or go back in
  void Invisibility();     // "SetYs": the character fades out, or back in
  void ShowCorvanePart();  // "SetAacorvane"
  void MetalSkin();        // "SetMetal"
  void HyperClockUp();
  void MachDash();  // "SetMach"
  void ClockUp();   // "SetClockup": taps strike until the mode ends
  void Strike();    // "ClockupAttack"
  // The clock-up's frame step: a press anywhere on screen lands a hit.
  void Update();

 private:
  VantorCard& card_;
};

}  // namespace vantor
