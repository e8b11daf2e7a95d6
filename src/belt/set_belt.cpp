/*
 * One press swaps the button for the belt and plays the set sound; with no belt assigned, the
 * button still hides itself.
 */
#include "belt/set_belt.h"

#include "platform/core/registry.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

void SetBelt::Press() {
  if (GameObject* b = belt.get()) b->SetActive(true);
  gameObject()->SetActive(false);
  SoundManager::Play("Audio/VantorDriver/set");
}

void SetBelt::Register(TypeBuilder<SetBelt>& t) { t.Field("belt", &SetBelt::belt).Method("Press", &SetBelt::Press); }

VT_REGISTER_COMPONENT(SetBelt);

}  // namespace vantor
