// On/off switches.
#include "platform/ui/toggle.h"

#include <nlohmann/json.hpp>

#include "platform/ui/graphic.h"

namespace vt {

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn) return;
  isOn = on;
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn);
}

// The checkmark fades rather than deactivating: its object stays in the tree
// and no activation is traced for a mere click.
void Toggle::ShowGraphic() {
  GameObject* g = graphic.get();
  if (!g) return;
  for (Graphic* gr : g->GetComponentsInChildren<Graphic>(true)) gr->SetCanvasAlpha(isOn ? 1.0f : 0.0f);
}

void Toggle::Register(TypeBuilder<Toggle>& t) {
  RegisterSelectableFields(t);
  t.Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOn", &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

VT_REGISTER_COMPONENT(Toggle);

}  // namespace vt
