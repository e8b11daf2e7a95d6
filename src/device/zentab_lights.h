// The completion device's light shows: the card's entry, the wait for the hero
// button, the two transformations, the super roll call and the close of a
// final attack. Every step is timed from the start of its show.
#pragma once

#include "common/types.h"

namespace vantor {

class Zentab;

class ZentabLights {
 public:
  explicit ZentabLights(Zentab& z) : z_(z) {}
  ZentabLights(const ZentabLights&) = delete;
  ZentabLights& operator=(const ZentabLights&) = delete;

  Routine EnterAnimate();
  Routine WaitAnimate();
  Routine HenshinAnimate();
  Routine SuperHenshinAnimate();
  Routine InitAnimates();
  Routine ReadySuper();

 private:
  Zentab& z_;

  Routine HenshinOpening(double completeAt, float offOver);
};

}  // namespace vantor
