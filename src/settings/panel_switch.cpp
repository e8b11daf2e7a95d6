// Opens a closed panel and closes an open one.
#include "settings/panel_switch.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

void PanelSwitch::Switch() {
  if (GameObject* p = panel.get()) p->SetActive(!p->activeSelf());
}

void PanelSwitch::Register(TypeBuilder<PanelSwitch>& t) {
  t.Field("panel", &PanelSwitch::panel).Method("Switch", &PanelSwitch::Switch);
}

VT_REGISTER_COMPONENT(PanelSwitch);

}  // namespace vantor
