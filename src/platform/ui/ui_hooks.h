// What the headless runner needs from the interface: where to tap an element
// and how to set controls as a user would.
#pragma once

#include <optional>

#include "platform/core/object.h"

namespace vt {

class UIHooks {
 public:
  // The centre of the object's interface rectangle in design pixels, or
  // nothing when it has no RectTransform.
  static std::optional<Vec2> RectCenter(GameObject* o);
  // False when the object carries no such control; listeners are notified.
  static bool SetToggle(GameObject* o, bool on);
  static bool SetSlider(GameObject* o, float value);
};

}  // namespace vt
