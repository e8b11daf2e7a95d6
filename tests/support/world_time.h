// Running a world's frames up to a moment, and the check every caption test
// makes with it: a line's words show for exactly as long as the line lasts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/world.h"

namespace vt::testing {

// A frame's length with a margin, so a count of frames lands past a moment, not on it.
inline constexpr double kFrameAndABit = 1.0 / 60.0 + 1e-6;

// Runs frames until the world's time has reached `t`.
inline void StepTo(World& world, double t) {
  while (world.time() < t - 1e-9) world.Frame();
}
// Runs frames until `seconds` more of world time have passed.
inline void StepFor(World& world, double seconds) { StepTo(world, world.time() + seconds); }

// The line whose caption is `caption()` has just started: its `words` show
// from now until two frames before its `length` is up, and are gone a frame
// after. `also` (when given) checks more at each of those moments, told
// whether the caption should be showing.
inline void ExpectCaptionForItsLength(World& world, const std::function<std::string()>& caption,
                                      const std::string& words, double length,
                                      const std::function<void(bool showing)>& also = {}) {
  EXPECT_EQ(caption(), words) << "as the line starts";
  if (also) also(true);
  StepFor(world, length - 2 * kFrameAndABit);
  EXPECT_EQ(caption(), words) << "just before the line ends";
  if (also) also(true);
  StepFor(world, 3 * kFrameAndABit);
  EXPECT_EQ(caption(), "") << "just after the line ends";
  if (also) also(false);
}

}  // namespace vt::testing
