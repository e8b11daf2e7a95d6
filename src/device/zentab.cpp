// The completion device controller (the belt-facing part).
#include "device/zentab.h"

namespace vantor {

void Zentab::Register(TypeBuilder<Zentab>& t) {
  t.Field("zentabState", &Zentab::zentabState).Field("isInbelt", &Zentab::isInbelt);
}

VT_REGISTER_COMPONENT(Zentab);

}  // namespace vantor
