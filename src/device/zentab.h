// The completion device controller. Only what the belt reads of it exists so
// far: the device comes with its own controller, states and timelines.
#pragma once

#include "common/types.h"

namespace vantor {

enum class ZentabState : int32_t { BeforeHenshin = 0, AfterHenshin = 1, Wait = 2, Henshining = 3, BeforeInsert = 4 };

class Zentab : public Component {
 public:
  static inline Ref<Zentab> instance;
  ZentabState zentabState = ZentabState::BeforeInsert;
  bool isInbelt = false;

  void Awake() override { instance = Ref<Zentab>(this); }
  static void Register(TypeBuilder<Zentab>& t);
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::ZentabState, "BeforeHenshin", "AfterHenshin", "Wait", "Henshining", "BeforeInsert");
