// 2D: the hit whose position is nearest the camera in the x-y plane; 3D: the
// nearest hit along the pointer ray. Among equals the first hit listed wins.
#include "services/click_util.h"

#include <cmath>
#include <limits>

#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/input/collider_2d.h"
#include "platform/input/collider_3d.h"
#include "platform/input/pointer_input.h"

namespace vantor {

using namespace vt;

bool ClickUtil::IsTopMostHit(Component* mb) {
  Camera* cam = Camera::main.get();
  if (!cam || !mb) return false;
  Ray ray = cam->ScreenPointToRay(Input::mousePosition());
  if (mb->GetComponent<Collider2D>()) return IsTopMostHit2D(&mb->transform());
  return IsTopMostHit3D(&mb->transform(), ray);
}

bool ClickUtil::IsTopMostHit2D(Transform* self) {
  Camera* cam = Camera::main.get();
  if (!cam || !self) return false;
  Vec3 world = cam->ScreenToWorldPoint(Input::mousePosition());
  std::vector<Collider2D*> hits = Physics2D::OverlapPointAll({world.x, world.y});
  if (hits.empty()) return false;
  Log::Info("=== 2D Hits ===");
  for (Collider2D* h : hits) Log::Info("Hit: " + h->name());
  const Vec3 camPos = cam->transform().position();
  const std::string& selfName = self->gameObject()->name();
  float best = std::numeric_limits<float>::max();
  Collider2D* top = nullptr;
  for (Collider2D* h : hits) {
    Vec3 p = h->transform().position();
    float d = std::hypot(p.x - camPos.x, p.y - camPos.y);
    Log::Info(FloatText(d) + selfName);
    if (d < best) {
      best = d;
      top = h;
    }
  }
  return top && top->gameObject() == self->gameObject();
}

bool ClickUtil::IsTopMostHit3D(Transform* self, const Ray& ray) {
  if (!self) return false;
  std::vector<RaycastHit> hits = Physics::RaycastAll(ray);
  if (hits.empty()) return false;
  Log::Info("=== 3D Hits ===");
  for (const RaycastHit& h : hits) Log::Info("Hit: " + h.collider->name());
  const RaycastHit* top = &hits[0];
  for (const RaycastHit& h : hits)
    if (h.distance < top->distance) top = &h;
  return top->collider->gameObject() == self->gameObject();
}

}  // namespace vantor
