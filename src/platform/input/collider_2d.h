// 2D hit areas: the base every hit area shares, and the point query over all
// enabled hit areas of active objects. Shapes live in their object's world
// transform, so they follow its position, rotation and scale.
#pragma once

#include <vector>

#include "platform/core/registry.h"

namespace vt {

class Collider2D : public Component {
 public:
  Vec2 offset{0, 0};  // shape center from the object's pivot; local space, local units

  // True when the world point lies inside the shape (its edge included).
  virtual bool OverlapPoint(Vec2 world) const;
  // The shape's centre in world space.
  Vec3 WorldCenter() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Register(TypeBuilder<Collider2D>& t);

 protected:
  // Local x/y axes of the object mapped into world x/y (z dropped).
  struct Frame2D {
    Vec2 origin, ax, ay;
    Vec2 ToWorld(Vec2 l) const { return origin + ax * l.x + ay * l.y; }
    bool ToLocal(Vec2 w, Vec2& out) const;  // false when the transform squashes the plane flat
  };
  Frame2D WorldFrame() const;
};

class Physics2D {
 public:
  // Every enabled hit area of an active object that contains the point, in the
  // order they were enabled.
  static std::vector<Collider2D*> OverlapPointAll(Vec2 world);
  // The first of those, or null.
  static Collider2D* OverlapPoint(Vec2 world);
};

}  // namespace vt
