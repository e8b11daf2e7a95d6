// Round hit area.
#include "platform/input/circle_collider_2d.h"

#include <algorithm>
#include <cmath>

namespace vt {

float CircleCollider2D::WorldRadius() const {
  Vec3 s = transform().lossyScale();
  return std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
  Vec2 d = world - WorldFrame().ToWorld(offset);
  float r = WorldRadius() + 1e-5f;
  return d.x * d.x + d.y * d.y <= r * r;
}

void CircleCollider2D::Register(TypeBuilder<CircleCollider2D>& t) {
  t.Base<Collider2D>().Field("radius", &CircleCollider2D::radius);
}

VT_REGISTER_COMPONENT(CircleCollider2D);

}  // namespace vt
