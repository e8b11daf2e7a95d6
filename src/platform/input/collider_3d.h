// 3D hit areas and the ray query over them: an axis-aligned box and a sphere
// in their object's local space, enough for the toy's top-most test.
#pragma once

#include <vector>

#include "platform/core/registry.h"
#include "platform/render/camera.h"

namespace vt {

class Collider : public Component {
 public:
  Vec3 center{0, 0, 0};  // shape centre in the object's local space

  // The distance along `ray` (unit direction) to the first point of the shape,
  // 0 when the ray starts inside it; false when the ray misses it.
  virtual bool Raycast(const Ray& ray, float& distance) const;

  void OnEnable() override;
  void OnDisable() override;

  static void Register(TypeBuilder<Collider>& t);
};

// A box of `size` local units around `center`, turned and scaled with its object.
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  bool Raycast(const Ray& ray, float& distance) const override;
  static void Register(TypeBuilder<BoxCollider>& t);
};

// A sphere; under uneven scale the radius grows with the largest axis.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  float WorldRadius() const;
  bool Raycast(const Ray& ray, float& distance) const override;
  static void Register(TypeBuilder<SphereCollider>& t);
};

struct RaycastHit {
  Collider* collider = nullptr;
  float distance = 0;
  Vec3 point;
};

class Physics {
 public:
  // Every enabled 3D hit area of an active object along the ray, with no
  // length limit, in the order they were enabled (not sorted by distance).
  static std::vector<RaycastHit> RaycastAll(const Ray& ray);
};

}  // namespace vt
