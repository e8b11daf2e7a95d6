// The interface pointer source of one canvas: while this component is
// disabled its canvas takes no pointer hits. A canvas without one always does,
// so a canvas with a raycaster of its own stays clickable when another's is off.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class GraphicRaycaster : public Component {
 public:
  // Whether the canvas on `canvasObject` takes pointer hits now.
  static bool CanvasTakesHits(const GameObject* canvasObject);

  static void Register(TypeBuilder<GraphicRaycaster>& t);
};

}  // namespace vt
