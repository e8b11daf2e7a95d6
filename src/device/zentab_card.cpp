// The device's own card.
#include "device/zentab_card.h"

#include "device/zentab.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

// The device is found through Zentab::instance, which its Awake sets; until then this call does
// nothing.
void ZentabCard::OnEnters() {
  if (Zentab* z = Zentab::instance.get()) z->Enter();
}

void ZentabCard::Register(TypeBuilder<ZentabCard>& t) { t.Method("OnEnters", &ZentabCard::OnEnters); }

VT_REGISTER_COMPONENT(ZentabCard);

}  // namespace vantor
