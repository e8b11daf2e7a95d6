// Exponential smoothing of the frame time; the label is an immediate-mode one
// queued each frame it is shown.
#include "visuals/fps_display.h"

#include <cmath>

#include "platform/core/registry.h"
#include "platform/input/key_input.h"
#include "platform/ui/on_screen_label.h"

namespace vantor {

using namespace vt;

void FPSDisplay::Update() {
  if (Keyboard::GetKeyDown(KeyCode::F3)) Toggle();
  deltaTime += (Time::deltaTime() - deltaTime) * kSmoothing;
}

int FPSDisplay::Fps() const {
  // The smoothed time starts at 0: no reading rather than a division by zero.
  if (!(deltaTime > 0)) return 0;
  return static_cast<int>(std::ceil(1.0f / deltaTime));
}

void FPSDisplay::LateUpdate() {
  if (!shown) return;
  LabelStyle style;
  style.fontSize = 24;
  style.color = Color{1, 0.92156863f, 0.015686275f, 1};
  style.wrap = false;
  // Dark ring: the yellow reads on the pale sky and the bright belt flash alike.
  style.outlinePx = 2;
  style.outlineColor = Color{0, 0, 0, 1};
  OnScreenLabel::Draw(OnScreenLabel::FromTopLeft(10, 10, 100, 30), Label(), style);
}

void FPSDisplay::Register(TypeBuilder<FPSDisplay>& t) {
  t.Field("shown", &FPSDisplay::shown).Method("Toggle", &FPSDisplay::Toggle);
}

VT_REGISTER_COMPONENT(FPSDisplay);

}  // namespace vantor
