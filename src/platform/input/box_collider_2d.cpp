// Rectangular hit area.
#include "platform/input/box_collider_2d.h"

#include <cmath>

namespace vt {

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  Vec2 local;
  if (!WorldFrame().ToLocal(world, local)) return false;
  // A tiny slack keeps points exactly on an edge inside despite rounding.
  constexpr float kEps = 1e-5f;
  return std::fabs(local.x - offset.x) <= std::fabs(size.x) * 0.5f + kEps &&
         std::fabs(local.y - offset.y) <= std::fabs(size.y) * 0.5f + kEps;
}

void BoxCollider2D::Register(TypeBuilder<BoxCollider2D>& t) {
  t.Base<Collider2D>().Field("size", &BoxCollider2D::size);
}

VT_REGISTER_COMPONENT(BoxCollider2D);

}  // namespace vt
