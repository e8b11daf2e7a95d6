// The card's road up to the belt's closing: its creation with its overlay and
// per-character overrides, the flip, the push into the belt with the reading
// wait, and the fly-out. Owned by its VantorCard, whose fields it reads.
#pragma once

#include "common/types.h"

namespace vantor {

class VantorCard;

class CardRoad {
 public:
  explicit CardRoad(VantorCard& card) : card_(card) {}
  CardRoad(const CardRoad&) = delete;
  CardRoad& operator=(const CardRoad&) = delete;

  // The creation step: the card becomes the belt's only card and fills its overlay.
  void Start();
  // The card's overrides for the character on screen ("ChangeName").
  void ApplyConditions();
  // Flips a face-down card, flies out a pushed-in one while the belt is open
  // (or hands it to the device's belt).
  void Click();
  void Flip();  // "FanPai"
  // Pushed into the belt ("SetIsInsert"): the reading wait starts over.
  void Insert();
  // The belt reads the card's type aloud, then waits with its lights ("PlayWait").
  Routine ReadingWait();
  void FlyOut();  // "Fly"

 private:
  void FillOverlay();
  // The overlay names the form on screen: a card that changes no form reads as
  // the rider on screen, and the name plate gives the form the card leaves there.
  void NameForm();

  VantorCard& card_;
  RoutineId waitRoutine_ = 0;  // the reading wait, so a second insertion does not double it
  bool flying_ = false;        // clicks are ignored during the fly-out
};

}  // namespace vantor
