// Which interface element a screen point reaches: the input path's hook for
// its interface source.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class UIHitTest {
 public:
  // The component whose object takes a press at this screen point, or null.
  // The top-most raycast-target graphic under the point (canvases in order,
  // then hierarchy order, later siblings on top) hands the press to the
  // nearest object from it up to its canvas that carries a control or any
  // component besides drawing parts; failing that, to its own object. Off a
  // control's drawn parts, the finger margins (Selectable::kMinHitSize) of
  // controls drawn above the hit count: the nearest such control takes it.
  // Inactive objects, disabled components and disabled canvases never hit.
  static Component* TopMost(Vec2 screen);

  // Sets the hook on the current world's input path (idempotent).
  static void Install();
};

}  // namespace vt
