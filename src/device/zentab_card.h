// The device's own card: the scene calls OnEnters once it has been pushed in.
#pragma once

#include "common/types.h"

namespace vantor {

class ZentabCard : public Component {
 public:
  void OnEnters();
  static void Register(TypeBuilder<ZentabCard>& t);
};

}  // namespace vantor
