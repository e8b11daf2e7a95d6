// Ray tests for box and sphere hit areas, and the set of live 3D hit areas.
#include "platform/input/collider_3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/world.h"

namespace vt {

namespace {
struct ColliderSet3D {
  std::vector<Collider*> list;
};
}  // namespace

bool Collider::Raycast(const Ray&, float&) const { return false; }

void Collider::OnEnable() { World::Get().Service<ColliderSet3D>().list.push_back(this); }
void Collider::OnDisable() { std::erase(World::Get().Service<ColliderSet3D>().list, this); }

bool BoxCollider::Raycast(const Ray& ray, float& distance) const {
  // Slab test in local space; the local hit point is mapped back so the
  // distance is measured in world units whatever the scale.
  const Transform& t = transform();
  Vec3 o = t.InverseTransformPoint(ray.origin) - center;
  Vec3 d = t.InverseTransformPoint(ray.origin + ray.direction) - center - o;
  const float half[3] = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  float tmin = 0, tmax = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dd[i]) < 1e-12f) {
      if (oo[i] < -half[i] || oo[i] > half[i]) return false;
      continue;
    }
    float a = (-half[i] - oo[i]) / dd[i], b = (half[i] - oo[i]) / dd[i];
    if (a > b) std::swap(a, b);
    tmin = std::max(tmin, a);
    tmax = std::min(tmax, b);
    if (tmin > tmax) return false;
  }
  Vec3 local = o + d * tmin + center;
  distance = Vec3::Distance(t.TransformPoint(local), ray.origin);
  return true;
}

float SphereCollider::WorldRadius() const {
  Vec3 s = transform().lossyScale();
  return std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

bool SphereCollider::Raycast(const Ray& ray, float& distance) const {
  Vec3 c = transform().TransformPoint(center);
  float r = WorldRadius();
  Vec3 oc = ray.origin - c;
  float b = Vec3::Dot(oc, ray.direction);
  float q = Vec3::Dot(oc, oc) - r * r;
  if (q <= 0) {  // starts inside
    distance = 0;
    return true;
  }
  float disc = b * b - q;
  if (disc < 0 || b > 0) return false;
  distance = -b - std::sqrt(disc);
  return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray) {
  std::vector<RaycastHit> out;
  for (Collider* c : World::Get().Service<ColliderSet3D>().list) {
    float dist = 0;
    if (c->isActiveAndEnabled() && c->Raycast(ray, dist)) out.push_back({c, dist, ray.GetPoint(dist)});
  }
  return out;
}

void Collider::Register(TypeBuilder<Collider>& t) { t.Field("center", &Collider::center); }
void BoxCollider::Register(TypeBuilder<BoxCollider>& t) { t.Base<Collider>().Field("size", &BoxCollider::size); }
void SphereCollider::Register(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>().Field("radius", &SphereCollider::radius);
}

VT_REGISTER_COMPONENT(Collider);
VT_REGISTER_COMPONENT(BoxCollider);
VT_REGISTER_COMPONENT(SphereCollider);

}  // namespace vt
