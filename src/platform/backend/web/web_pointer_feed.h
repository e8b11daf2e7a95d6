// Mouse and touch from the page into the pointer path: canvas points (CSS
// pixels) to design pixels through the canvas's letterbox. One pointer, as on
// desktop: the first finger down is followed until it lifts, other fingers are
// ignored, and only the main mouse button counts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/input/pointer_input.h"
#include "platform/render/letterbox.h"

namespace vt {

class WebPointerFeed {
 public:
  // `canvas`: the letterbox in drawing-buffer pixels; `cssW`, `cssH`: the
  // canvas's size on the page, which events count in.
  struct View {
    render::Letterbox canvas;
    double cssW = 0, cssH = 0;
  };

  // The pointer event a touch point stands for, if any. `id` is the browser's
  // identifier of the finger.
  std::optional<PointerInput::RawEvent> Touch(PointerInput::Kind kind, int64_t id, double cssX, double cssY,
                                              const View& view);
  // The same for the mouse; `button` 0 is the main one (moves carry none: pass 0).
  std::optional<PointerInput::RawEvent> Mouse(PointerInput::Kind kind, int button, double cssX, double cssY,
                                              const View& view) const;
  // A cancelled touch (the browser took it over): the held finger lifts where it was.
  std::optional<PointerInput::RawEvent> Cancel(int64_t id, double cssX, double cssY, const View& view);

  bool FingerHeld() const { return held_; }

 private:
  static Vec2 ToDesign(double cssX, double cssY, const View& view);
  bool held_ = false;
  int64_t finger_ = 0;
};

}  // namespace vt
