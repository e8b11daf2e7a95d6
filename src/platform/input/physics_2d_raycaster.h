// The scene pointer source: while this component is disabled, presses,
// drags and clicks no longer reach 2D scene objects (interface canvases are
// their own sources). Put on the camera; without one the scene always takes input.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class Physics2DRaycaster : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Register(TypeBuilder<Physics2DRaycaster>& t);
};

}  // namespace vt
