// One card of the rider wall.
#include "device/vantor_k_card.h"

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;

void VantorKCard::Awake() {
  if (GameObject* o = gameObject())
    spriteRenderer = Ref<SpriteRenderer>(o->GetComponentInChildren<SpriteRenderer>(true));
}

void VantorKCard::ChangeZheng() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->sprite = zheng;
}

void VantorKCard::ChangeFan() {
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->sprite = fan;
}

void VantorKCard::Register(TypeBuilder<VantorKCard>& t) {
  t.Field("zheng", &VantorKCard::zheng)
      .Field("fan", &VantorKCard::fan)
      .Field("animator", &VantorKCard::animator)
      .Method("ChangeZheng", &VantorKCard::ChangeZheng)
      .Method("ChangeFan", &VantorKCard::ChangeFan);
}

VT_REGISTER_COMPONENT(VantorKCard);

}  // namespace vantor
