// A sprite mask: the picture whose opaque pixels (alpha above the cutoff) let
// masked sprites show inside or outside it.
#pragma once

#include <string>

#include "platform/core/registry.h"
#include "platform/render/draw_list.h"

namespace vt {

class SpriteMask : public Component {
 public:
  std::string sprite;        // resource path of the mask picture; "" masks nothing
  float alphaCutoff = 0.2f;  // picture alpha, 0..1, above which a pixel masks
  Vec2 size{0, 0};           // local space, world units; {0,0} takes the picture's size
  render::TextureId texture = 0;
  std::string loadedSprite;
  int texW = 0, texH = 0;
  static void Register(TypeBuilder<SpriteMask>& t);
};

}  // namespace vt
