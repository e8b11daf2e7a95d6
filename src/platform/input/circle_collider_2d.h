// A round hit area. Like its physics namesake it stays a circle under uneven
// scale: the radius grows with the larger of the object's x and y scale.
#pragma once

#include "platform/input/collider_2d.h"

namespace vt {

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;  // local space, local units (grows with the larger of x and y scale)

  float WorldRadius() const;
  bool OverlapPoint(Vec2 world) const override;

  static void Register(TypeBuilder<CircleCollider2D>& t);
};

}  // namespace vt
