// A rectangular hit area, axis-aligned in its object's local space.
#pragma once

#include "platform/input/collider_2d.h"

namespace vt {

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};  // width and height; local space, local units (before the object's scale)

  bool OverlapPoint(Vec2 world) const override;

  static void Register(TypeBuilder<BoxCollider2D>& t);
};

}  // namespace vt
