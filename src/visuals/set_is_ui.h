// Marks an object as part of the interface; it has no behaviour of its own.
#pragma once

#include "common/types.h"

namespace vantor {

class SetIsUi : public Component {
 public:
  static void Register(TypeBuilder<SetIsUi>&) {}
};

}  // namespace vantor
