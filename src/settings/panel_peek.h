// While one of its sliders is held, the panel turns see-through, all but that
// slider, so the size being set can be watched on the toy behind it.
#pragma once

#include <vector>

#include "common/types.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace vantor {

class PanelPeek : public Component {
 public:
  Ref<GameObject> panel;             // what turns see-through
  std::vector<Ref<Slider>> sliders;  // holding any of these does it
  float seeThroughAlpha = 0.15f;     // times each graphic's own fade while a slider is held

  void LateUpdate() override;
  void OnDisable() override;

  bool peeking() const { return static_cast<bool>(heldSlider_); }

  static void Register(TypeBuilder<PanelPeek>& t);

 private:
  void Fade(Slider& held);
  void Restore();

  struct Saved {
    Ref<vt::Graphic> graphic;
    float alpha = 1;
  };
  std::vector<Saved> saved_;  // each faded graphic with the fade it had
  Ref<Slider> heldSlider_;
};

}  // namespace vantor
