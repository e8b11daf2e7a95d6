// Mouse and one finger from SDL's event queue into the pointer path, mapped
// from window points to design pixels through the window's letterbox.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/input/pointer_input.h"
#include "platform/render/letterbox.h"

union SDL_Event;

namespace vt {

class SdlPointerFeed {
 public:
  explicit SdlPointerFeed(PointerInput& input) : input_(input) {}

  // Queues the pointer event `e` stands for, if any, on the input path.
  void Handle(const SDL_Event& e, const render::Letterbox& window);

  // The pointer event `e` stands for: the left mouse button and the first
  // finger down count; touch also arrives as synthetic mouse events, which are
  // dropped so each press counts once. Keeps track of the held finger.
  std::optional<PointerInput::RawEvent> Translate(const SDL_Event& e, const render::Letterbox& window);

 private:
  PointerInput& input_;
  int64_t finger_ = 0;  // held finger + 1, 0 for none
};

}  // namespace vt
