// The set of live hit areas and the point query over them.
#include "platform/input/collider_2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace vt {

namespace {
// Hit areas register while enabled on an active object, so the query never
// walks the whole scene.
struct ColliderSet {
  std::vector<Collider2D*> list;
};
}  // namespace

bool Collider2D::Frame2D::ToLocal(Vec2 w, Vec2& out) const {
  float det = ax.x * ay.y - ay.x * ax.y;
  if (std::fabs(det) < 1e-12f) return false;
  Vec2 d = w - origin;
  out = {(d.x * ay.y - ay.x * d.y) / det, (ax.x * d.y - d.x * ax.y) / det};
  return true;
}

Collider2D::Frame2D Collider2D::WorldFrame() const {
  const Transform& t = transform();
  Vec2 o = t.TransformPoint({0, 0, 0}).xy();
  return {o, t.TransformPoint({1, 0, 0}).xy() - o, t.TransformPoint({0, 1, 0}).xy() - o};
}

bool Collider2D::OverlapPoint(Vec2) const { return false; }

Vec3 Collider2D::WorldCenter() const { return transform().TransformPoint(Vec3{offset}); }

void Collider2D::OnEnable() { World::Get().Service<ColliderSet>().list.push_back(this); }

void Collider2D::OnDisable() { std::erase(World::Get().Service<ColliderSet>().list, this); }

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 world) {
  std::vector<Collider2D*> out;
  for (Collider2D* c : World::Get().Service<ColliderSet>().list)
    if (c->isActiveAndEnabled() && c->OverlapPoint(world)) out.push_back(c);
  return out;
}

Collider2D* Physics2D::OverlapPoint(Vec2 world) {
  for (Collider2D* c : World::Get().Service<ColliderSet>().list)
    if (c->isActiveAndEnabled() && c->OverlapPoint(world)) return c;
  return nullptr;
}

void Collider2D::Register(TypeBuilder<Collider2D>& t) { t.Field("offset", &Collider2D::offset); }

VT_REGISTER_COMPONENT(Collider2D);

}  // namespace vt
