// The card's transformation when the belt closes: the routine that times the
// voice lines (or the video) against the change, the character swap in its
// three styles, the rider-8 rule and two small steps the card templates bind.
// Owned by its VantorCard, whose fields it reads.
#pragma once

#include "common/types.h"

namespace vantor {

class VantorCard;

class CardHenshin {
 public:
  explicit CardHenshin(VantorCard& card) : card_(card) {}
  CardHenshin(const CardHenshin&) = delete;
  CardHenshin& operator=(const CardHenshin&) = delete;

  // Voice lines or video, then the change ("Henshin").
  Routine Play();
  // The change itself: the card's after-effects, the skill sound and the
  // character swap in the card's style ("InitChar").
  void Change();
  // A rider-8 card for the form already on screen changes nothing ("JastroCase").
  void KeepSameJastroForm();
  // The character on screen draws unmasked again ("Fun1").
  void UnmaskCurChar();
  // The armoured form sheds its armour ("CastOff").
  void CastOff();

 private:
  VantorCard& card_;
  bool videoShown_ = false;  // the last transformation played its clip (no skill sound after it)
};

}  // namespace vantor
