// The completion device's states and buttons: the card's entry, the count of
// the nine riders, the start of the transformation, and the F (final attack)
// and C (cancel) operations on the riders chosen.
#pragma once

#include "common/types.h"

namespace vantor {

class Zentab;

enum class ZentabState : int32_t { BeforeHenshin = 0, AfterHenshin = 1, Wait = 2, Henshining = 3, BeforeInsert = 4 };

class ZentabStates {
 public:
  explicit ZentabStates(Zentab& z) : z_(z) {}
  ZentabStates(const ZentabStates&) = delete;
  ZentabStates& operator=(const ZentabStates&) = delete;

  void Enter();
  void Check();
  Routine Henshin();
  void Cbutton();
  Routine Fbutton();

 private:
  Zentab& z_;
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::ZentabState, "BeforeHenshin", "AfterHenshin", "Wait", "Henshining", "BeforeInsert");
