// Background picture buttons.
#include "settings/change_bg_button.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

// Copies this button's picture to the background, then has the saver store it; the order matters
// where the saver sits on the background, because SaveSprite reads its own object's image.
void ChangeBgButton::ChangeBackground() {
  if (Image* bg = bgImage.get())
    if (Image* own = image.get()) bg->SetSprite(own->sprite);
  if (ImageSaver* s = spriteSaver.get()) s->SaveSprite();
}

void ChangeBgButton::Register(TypeBuilder<ChangeBgButton>& t) {
  t.Field("bgImage", &ChangeBgButton::bgImage)
      .Field("spriteSaver", &ChangeBgButton::spriteSaver)
      .Method("ChangeBackground", &ChangeBgButton::ChangeBackground);
}

VT_REGISTER_COMPONENT(ChangeBgButton);

}  // namespace vantor
