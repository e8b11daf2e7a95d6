// Opens a closed panel and closes an open one; the others flip the same way.
#include "settings/panel_switch.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

void PanelSwitch::Switch() {
  if (GameObject* p = panel.get()) p->SetActive(!p->activeSelf());
  for (auto& o : others)
    if (GameObject* g = o.get()) g->SetActive(!g->activeSelf());
}

void PanelSwitch::Register(TypeBuilder<PanelSwitch>& t) {
  t.Field("panel", &PanelSwitch::panel).Field("others", &PanelSwitch::others).Method("Switch", &PanelSwitch::Switch);
}

VT_REGISTER_COMPONENT(PanelSwitch);

}  // namespace vantor
