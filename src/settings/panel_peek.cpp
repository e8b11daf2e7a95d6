// The see-through panel: each graphic's own fade is kept and given back on release,
// so a toggle's hidden checkmark stays hidden.
#include "settings/panel_peek.h"

#include <algorithm>

#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

// Fades a panel while one of its sliders is held and puts it back afterwards. LateUpdate looks for
// a held slider on an active object, the last in the list winning, and acts only when the hold
// changes. Fade and Restore share saved_, which is filled by the one and emptied by the other;
// disabling the component restores too.
void PanelPeek::LateUpdate() {
  Slider* held = nullptr;
  for (auto& s : sliders)
    if (Slider* sl = s.get(); sl && sl->held() && sl->gameObject()->activeInHierarchy()) held = sl;
  if (held && held == heldSlider_.get()) return;
  // Must come before Fade: when the hold passes straight to another slider, Fade would otherwise
  // record already faded values as the graphics' own.
  Restore();
  if (held) Fade(*held);
}

void PanelPeek::OnDisable() { Restore(); }

void PanelPeek::Fade(Slider& held) {
  GameObject* p = panel.get();
  if (!p) return;
  const float k = std::clamp(seeThroughAlpha, 0.0f, 1.0f);
  for (Graphic* g : p->GetComponentsInChildren<Graphic>(true)) {
    if (g->gameObject()->IsWithin(held.gameObject())) continue;
    // Recorded before the multiply: with seeThroughAlpha 0.15 a graphic at 0.8 drops to 0.12 and
    // later returns to 0.8.
    saved_.push_back({Ref<Graphic>(g), g->canvasAlpha()});
    g->SetCanvasAlpha(g->canvasAlpha() * k);
  }
  heldSlider_ = Ref<Slider>(&held);
}

void PanelPeek::Restore() {
  for (Saved& s : saved_)
    if (Graphic* g = s.graphic.get()) g->SetCanvasAlpha(s.alpha);
  saved_.clear();
  heldSlider_ = {};
}

void PanelPeek::Register(TypeBuilder<PanelPeek>& t) {
  t.Field("panel", &PanelPeek::panel)
      .Field("sliders", &PanelPeek::sliders)
      .Field("seeThroughAlpha", &PanelPeek::seeThroughAlpha);
}

VT_REGISTER_COMPONENT(PanelPeek);

}  // namespace vantor
