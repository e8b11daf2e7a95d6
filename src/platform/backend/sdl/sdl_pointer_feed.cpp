// SDL mouse and touch events to pointer events.
#include "platform/backend/sdl/sdl_pointer_feed.h"

#include <SDL.h>

namespace vt {

void SdlPointerFeed::Handle(const SDL_Event& e, const render::Letterbox& window) {
  if (auto event = Translate(e, window)) input_.Push(*event);
}

std::optional<PointerInput::RawEvent> SdlPointerFeed::Translate(const SDL_Event& e, const render::Letterbox& window) {
  using Kind = PointerInput::Kind;
  auto mouse = [&](Kind kind, int x, int y) {
    return PointerInput::RawEvent{kind, window.WindowToDesign({float(x), float(y)}), 0, false};
  };
  // Touch positions come as 0..1 of the window.
  auto touch = [&](Kind kind) {
    Vec2 point{e.tfinger.x * float(window.windowW), e.tfinger.y * float(window.windowH)};
    return PointerInput::RawEvent{kind, window.WindowToDesign(point), 0, true};
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      return mouse(e.type == SDL_MOUSEBUTTONDOWN ? Kind::Down : Kind::Up, e.button.x, e.button.y);
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      return mouse(Kind::Move, e.motion.x, e.motion.y);
    case SDL_FINGERDOWN:
      if (finger_) return std::nullopt;  // one pointer: later fingers are ignored
      finger_ = e.tfinger.fingerId + 1;
      return touch(Kind::Down);
    case SDL_FINGERMOTION:
      if (finger_ != e.tfinger.fingerId + 1) return std::nullopt;
      return touch(Kind::Move);
    case SDL_FINGERUP:
      if (finger_ != e.tfinger.fingerId + 1) return std::nullopt;
      finger_ = 0;
      return touch(Kind::Up);
    default:
      return std::nullopt;
  }
}

}  // namespace vt
