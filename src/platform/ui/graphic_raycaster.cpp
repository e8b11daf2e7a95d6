// The per-canvas interface pointer source.
#include "platform/ui/graphic_raycaster.h"

#include "platform/core/object.h"

namespace vt {

// The first raycaster not yet destroyed decides by its enabled flag; a canvas with none takes
// hits, and a null object does not.
bool GraphicRaycaster::CanvasTakesHits(const GameObject* canvasObject) {
  if (!canvasObject) return false;
  for (auto& c : canvasObject->components())
    if (auto* r = dynamic_cast<GraphicRaycaster*>(c.get()); r && !r->destroyed()) return r->enabled();
  return true;
}

void GraphicRaycaster::Register(TypeBuilder<GraphicRaycaster>&) {}

VT_REGISTER_COMPONENT(GraphicRaycaster);

}  // namespace vt
