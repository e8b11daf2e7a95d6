// Runner hooks: tap points and setting controls by hand.
#include "platform/ui/ui_hooks.h"

#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace vt {

std::optional<Vec2> UIHooks::RectCenter(GameObject* o) {
  if (!o) return std::nullopt;
  auto* rt = o->GetComponent<RectTransform>();
  if (!rt) return std::nullopt;
  return rt->GetWorldRect().Center();
}

bool UIHooks::SetToggle(GameObject* o, bool on) {
  auto* t = o ? o->GetComponent<Toggle>() : nullptr;
  if (!t) return false;
  t->SetIsOn(on);
  return true;
}

bool UIHooks::SetSlider(GameObject* o, float value) {
  auto* s = o ? o->GetComponent<Slider>() : nullptr;
  if (!s) return false;
  s->SetValue(value);
  return true;
}

}  // namespace vt
