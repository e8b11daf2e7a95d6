// Copies the picture only when it changed, so the mask keeps its loaded texture.
#include "visuals/set_mask.h"

#include "platform/core/registry.h"
#include "platform/render/sprite_mask.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;

void SetMask::Update() {
  SpriteRenderer* sr = spriteRenderer.get();
  SpriteMask* mask = spriteMask.get();
  if (!sr || !mask) return;
  if (mask->sprite != sr->sprite) mask->sprite = sr->sprite;
}

void SetMask::Register(TypeBuilder<SetMask>& t) {
  t.Field("spriteRenderer", &SetMask::spriteRenderer).Field("spriteMask", &SetMask::spriteMask);
}

VT_REGISTER_COMPONENT(SetMask);

}  // namespace vantor
