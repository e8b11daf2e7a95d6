// A 2D point light: its strength, reach in world units and colour.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class Light2D : public Component {
 public:
  float intensity = 1;      // brightness factor, 1 = full colour
  float radius = 2;         // local space, world units (scaled by the object)
  Color color{1, 1, 1, 1};  // light colour, 0..1 RGBA
  static void Register(TypeBuilder<Light2D>& t);
};

}  // namespace vt
