// The pressed-rider dot: follows the button's press flag while the nine are gathered.
#include "device/zentab_mark.h"

#include "device/zentab.h"
#include "device/zentab_button.h"
#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;

void ZentabMark::Awake() {
  if (!sr)
    if (SpriteRenderer* own = GetComponent<SpriteRenderer>()) sr = Ref<SpriteRenderer>(own);
  if (!button)
    if (ZentabButton* b = gameObject()->GetComponentInParent<ZentabButton>()) button = Ref<ZentabButton>(b);
  if (SpriteRenderer* s = sr.get()) s->SetAlpha(0);
}

bool ZentabMark::Shown() const {
  const ZentabButton* b = button.get();
  const Zentab* z = Zentab::instance.get();
  if (!b || !z || !b->havePress || b->kbuttonType != KbuttonType::normal) return false;
  // In the final-attack choice the flag means "chosen", which the light itself shows.
  return z->zentabState == ZentabState::BeforeHenshin || z->zentabState == ZentabState::Wait;
}

void ZentabMark::LateUpdate() {
  if (SpriteRenderer* s = sr.get()) s->SetAlpha(Shown() ? level : 0.0f);
}

void ZentabMark::Register(TypeBuilder<ZentabMark>& t) {
  t.Field("button", &ZentabMark::button).Field("sr", &ZentabMark::sr).Field("level", &ZentabMark::level);
}

VT_REGISTER_COMPONENT(ZentabMark);

}  // namespace vantor
