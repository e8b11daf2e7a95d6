// Called from the door effect's clip once both pictures are up.
#include "visuals/ulvane_door.h"

#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;

// Puts the door and the logo on the character layer at orders -2 and -1. Each reference is tested
// on its own, so an unset one is skipped and the other still gets its place.
void UlvaneDoor::SetOrder() {
  if (SpriteRenderer* d = ulvaneDoor.get()) {
    d->sortingLayer = kCharacterLayer;
    d->sortingOrder = -2;
  }
  if (SpriteRenderer* l = ulvaneLogo.get()) {
    l->sortingLayer = kCharacterLayer;
    l->sortingOrder = -1;
  }
}

void UlvaneDoor::Register(TypeBuilder<UlvaneDoor>& t) {
  t.Field("ulvaneLogo", &UlvaneDoor::ulvaneLogo)
      .Field("ulvaneDoor", &UlvaneDoor::ulvaneDoor)
      .Method("SetOrder", &UlvaneDoor::SetOrder);
}

VT_REGISTER_COMPONENT(UlvaneDoor);

}  // namespace vantor
