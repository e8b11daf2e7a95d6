// SDL mouse and touch events into pointer events: which count, and where they
// land in design pixels through a letterboxed window.
#include "platform/backend/sdl/sdl_pointer_feed.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace vt {
namespace {

using Kind = PointerInput::Kind;

// The event is zeroed first, so fields a test doesn't set read as 0. A which of SDL_TOUCH_MOUSEID
// marks a mouse event that SDL made from a touch; the default 0 stands for a real mouse.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Unlike the mouse helpers, x and y are fractions of the window from 0 to 1, not pixels: 0.23 of
// the 1000 px width is pixel 230, the picture's left edge.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

// The screen point is in design pixels with y going up, so window y 960 becomes 0 and window y 0
// becomes 1920.
struct Expected {
  Kind kind;
  Vec2 screen;
  bool touch;
};

// An empty expected means the feed must drop the event.
struct Step {
  const char* what;
  SDL_Event event;
  std::optional<Expected> expected;
};

// A 1000×960 window: the picture is 540 wide at half scale, with bars of 230
// on the left and right, so design = (window - (230, 0)) × 2 with y flipped.
const render::Letterbox kWindow = render::Letterbox::Fit(1000, 960, 1080, 1920);

// The rows are one sequence through one feed, so their order matters: a finger is followed from
// its down to its up, and others are ignored meanwhile. Finger 0 gets its own rows because 0 is a
// valid id and can't double as "no finger held".
TEST(SdlPointerFeedTest, MouseAndTheFirstFingerBecomePointerEvents) {
  // The expected points rest on this fit: 960 / 1920 gives scale 0.5, 1080 becomes 540 wide, and
  // (1000 - 540) / 2 leaves bars of 230. A release at x 1000 is thus (1000 - 230) × 2 = 1540, past
  // the design width and not clamped.
  ASSERT_EQ(kWindow.x, 230);
  ASSERT_EQ(kWindow.w, 540);
  const std::vector<Step> steps = {
      {"left press", MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480), Expected{Kind::Down, {540, 960}, false}},
      {"right press", MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480, SDL_BUTTON_RIGHT), std::nullopt},
      {"move to the picture's top-left", MouseMotion(230, 0), Expected{Kind::Move, {0, 1920}, false}},
      {"press made from a touch", MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
       std::nullopt},
      {"move made from a touch", MouseMotion(10, 10, SDL_TOUCH_MOUSEID), std::nullopt},
      {"right release", MouseButton(SDL_MOUSEBUTTONUP, 500, 480, SDL_BUTTON_RIGHT), std::nullopt},
      {"left release on the right bar", MouseButton(SDL_MOUSEBUTTONUP, 1000, 960),
       Expected{Kind::Up, {1540, 0}, false}},
      {"first finger down", Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Expected{Kind::Down, {540, 1440}, true}},
      {"second finger down", Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), std::nullopt},
      {"second finger moves", Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), std::nullopt},
      {"first finger moves", Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), Expected{Kind::Move, {540, 960}, true}},
      {"second finger up", Finger(SDL_FINGERUP, 8, 0.2f, 0.2f), std::nullopt},
      {"first finger up", Finger(SDL_FINGERUP, 7, 0.5f, 0.5f), Expected{Kind::Up, {540, 960}, true}},
      {"a finger numbered 0 down", Finger(SDL_FINGERDOWN, 0, 0.23f, 1.0f), Expected{Kind::Down, {0, 0}, true}},
      {"another finger while 0 is held", Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), std::nullopt},
      {"finger 0 moves", Finger(SDL_FINGERMOTION, 0, 0.5f, 0.5f), Expected{Kind::Move, {540, 960}, true}},
      {"finger 0 up", Finger(SDL_FINGERUP, 0, 0.5f, 0.5f), Expected{Kind::Up, {540, 960}, true}},
      {"a lifted finger's late motion", Finger(SDL_FINGERMOTION, 0, 0.5f, 0.5f), std::nullopt},
      {"a key", Key(SDLK_SPACE), std::nullopt},
  };
  World world;
  PointerInput& input = PointerInput::Get();
  SdlPointerFeed feed(input);
  for (const Step& s : steps) {
    std::optional<PointerInput::RawEvent> got = feed.Translate(s.event, kWindow);
    // A mismatch ends the test here, since the code below reads expected whenever got holds a
    // value.
    ASSERT_EQ(got.has_value(), s.expected.has_value()) << s.what;
    if (!got) continue;
    EXPECT_EQ(got->kind, s.expected->kind) << s.what;
    EXPECT_NEAR(got->screen.x, s.expected->screen.x, 0.01f) << s.what;
    EXPECT_NEAR(got->screen.y, s.expected->screen.y, 0.01f) << s.what;
    EXPECT_EQ(got->touch, s.expected->touch) << s.what;
    // Mouse and finger both report pointer 0, even when SDL's finger id is 7.
    EXPECT_EQ(got->pointerId, 0) << s.what;
  }
  EXPECT_EQ(input.Pending(), 0u) << "Translate queues nothing";
}

TEST(SdlPointerFeedTest, HandleQueuesOnlyWhatCounts) {
  World world;
  PointerInput& input = PointerInput::Get();
  SdlPointerFeed feed(input);
  feed.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480, SDL_BUTTON_RIGHT), kWindow);
  feed.Handle(Key(SDLK_a), kWindow);
  EXPECT_EQ(input.Pending(), 0u);
  feed.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480), kWindow);
  feed.Handle(MouseMotion(510, 480), kWindow);
  // The left button is still down here, yet the finger press is queued as well, making three with
  // the mouse press and move.
  feed.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), kWindow);
  EXPECT_EQ(input.Pending(), 3u);
}

}  // namespace
}  // namespace vt
