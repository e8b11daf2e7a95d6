// The screen canvas: the root of an interface tree. It covers the whole
// design screen (render/design_size.h); canvases draw and take pointer hits in ascending
// sortingOrder, ties in hierarchy order.
#pragma once

#include <vector>

#include "platform/core/registry.h"
#include "platform/render/design_size.h"

namespace vt {

class Canvas : public Component {
 public:
  int sortingOrder = 0;  // draw order among canvases, higher in front
  // Drawn before the world's sprites (a background picture); it takes no
  // pointer hits, so the world in front of it stays reachable.
  bool behindWorld = false;

  // Canvases nested in another canvas are laid out and drawn as part of it.
  bool isRootCanvas() const;

  // Active, enabled root canvases of the current world, back to front.
  static std::vector<Canvas*> RootCanvasesInOrder();

  void Awake() override;  // plugs the interface hit test into the input path

  static void Register(TypeBuilder<Canvas>& t);
};

}  // namespace vt
