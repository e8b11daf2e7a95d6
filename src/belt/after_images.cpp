// Copies of a character's picture: one copy, its move along world x, and the
// waves of after-images that fly out and fade.
#include "belt/after_images.h"

#include <memory>

#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"

namespace vantor {

using namespace vt;

namespace {
void DestroyLater(const Ref<GameObject>& o) {
  if (GameObject* g = o.get()) Destroy(g);
}
}  // namespace

Tween MoveWorldXBy(GameObject* o, float dx, float duration) {
  Ref<GameObject> ref(o);
  auto moved = std::make_shared<float>(0.0f);
  return DOTween::To([moved] { return *moved; },
                     [ref, moved](float v) {
                       if (GameObject* g = ref.get()) {
                         Vec3 p = g->transform().position();
                         p.x += v - *moved;
                         g->transform().SetPosition(p);
                       }
                       *moved = v;
                     },
                     dx, duration)
      .SetTarget(o);
}

GameObject* CopyOf(GameObject* source, const std::string& templatePath) {
  GameObject* copy = Instantiate(templatePath, &source->transform());
  if (!copy) return nullptr;  // the loader has named the missing template
  SpriteRenderer* from = source->GetComponent<SpriteRenderer>();
  SpriteRenderer* to = copy->GetComponent<SpriteRenderer>();
  if (from && to) {
    to->sprite = from->sprite;
    to->flipX = from->flipX;
    to->flipY = from->flipY;
  }
  return copy;
}

void SpawnSide(Ref<GameObject> target, const std::string& copyTemplate, int countPerSide, float firstDistance,
               float extraDistance, float interval, float moveTime, float dir) {
  GameObject* t = target.get();
  if (!t) return;  // the character went before its wave
  for (int i = 0; i < countPerSide; ++i) {
    GameObject* copy = CopyOf(t, copyTemplate);
    if (!copy) return;  // one line from the loader is enough
    const float distance = firstDistance + static_cast<float>(i) * extraDistance;
    const float delay = static_cast<float>(i) * interval;
    Ref<GameObject> ref(copy);
    Tween move = MoveWorldXBy(copy, dir * distance, moveTime);
    if (delay > 0) move.SetDelay(delay);
    if (SpriteRenderer* sr = copy->GetComponent<SpriteRenderer>()) {
      Tween fade = DOFade(sr, 0, moveTime);
      if (delay > 0) fade.SetDelay(delay);
      fade.OnComplete([ref] { DestroyLater(ref); });
    } else {
      DOTween::DelayedCall(delay + moveTime, [ref] { DestroyLater(ref); });
    }
  }
}

}  // namespace vantor
