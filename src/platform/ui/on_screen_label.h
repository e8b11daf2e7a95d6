// Immediate-mode labels (a frame-rate readout): drawn by a call each frame,
// on top of every canvas. A new frame starts an empty list.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace vt {

struct LabelStyle {
  float fontSize = 24;
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool wrap = true;
  int outlinePx = 0;  // a ring of outlineColor around every glyph; 0 = none
  Color outlineColor{0, 0, 0, 1};
};

class OnScreenLabel {
 public:
  struct Item {
    Rect rect;  // design pixels, origin bottom-left
    std::string text;
    LabelStyle style;
  };

  // Queues a label for this frame's picture.
  static void Draw(Rect rect, const std::string& text, const LabelStyle& style = {});

  // A rectangle given from the screen's top-left corner (y down), as
  // immediate-mode layouts are usually written, in the engine's convention.
  static Rect FromTopLeft(float x, float y, float w, float h) { return {x, float(kDesignHeight) - y - h, w, h}; }

  // The labels queued during the current frame.
  static const std::vector<Item>& ThisFrame();
};

}  // namespace vt
