// Page pointer events to pointer events.
#include "platform/backend/web/web_pointer_feed.h"

namespace vt {

Vec2 WebPointerFeed::ToDesign(double cssX, double cssY, const View& view) {
  const render::Letterbox& lb = view.canvas;
  if (view.cssW <= 0 || view.cssH <= 0) return lb.WindowToDesign({float(cssX), float(cssY)});
  // CSS pixels to drawing-buffer pixels (the device's pixel ratio, whatever it is).
  const double sx = lb.windowW / view.cssW, sy = lb.windowH / view.cssH;
  return lb.WindowToDesign({float(cssX * sx), float(cssY * sy)});
}

std::optional<PointerInput::RawEvent> WebPointerFeed::Touch(PointerInput::Kind kind, int64_t id, double cssX,
                                                            double cssY, const View& view) {
  using Kind = PointerInput::Kind;
  switch (kind) {
    case Kind::Down:
      if (held_) return std::nullopt;  // one pointer: later fingers are ignored
      held_ = true;
      finger_ = id;
      break;
    case Kind::Move:
      if (!held_ || finger_ != id) return std::nullopt;
      break;
    case Kind::Up:
      if (!held_ || finger_ != id) return std::nullopt;
      held_ = false;
      break;
    default:
      return std::nullopt;
  }
  return PointerInput::RawEvent{kind, ToDesign(cssX, cssY, view), 0, true};
}

std::optional<PointerInput::RawEvent> WebPointerFeed::Cancel(int64_t id, double cssX, double cssY, const View& view) {
  return Touch(PointerInput::Kind::Up, id, cssX, cssY, view);
}

std::optional<PointerInput::RawEvent> WebPointerFeed::Mouse(PointerInput::Kind kind, int button, double cssX,
                                                            double cssY, const View& view) const {
  using Kind = PointerInput::Kind;
  if (kind != Kind::Down && kind != Kind::Up && kind != Kind::Move) return std::nullopt;
  if (button != 0 && kind != Kind::Move) return std::nullopt;
  if (held_) return std::nullopt;  // a finger is down: the browser's copies of it as mouse events are dropped
  return PointerInput::RawEvent{kind, ToDesign(cssX, cssY, view), 0, false};
}

}  // namespace vt
