// The card-reading overlay: following a world object on screen, its animation
// triggers.
#include "belt/vantor_effect.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/resources/scene_io.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"

namespace vantor {

using namespace vt;

// ---------------------------------------------------------------- VantorEffect

void VantorEffect::CheckPos() {
  GameObject* follow = bottom.get();
  Canvas* cv = canvas.get();
  if (!follow || !cv) return;
  Camera* cam = Camera::main.get();
  if (!cam) return;
  GameObject* holder = gameObject()->parent();
  if (!holder || holder == World::Get().root()) return;  // the scene root is never moved
  Vec3 screen = cam->WorldToScreenPoint(follow->transform().position());
  // The canvas covers the screen and has no camera of its own: its rectangle's
  // geometry maps screen pixels to its local units.
  UIGeometry g = UIGeometryOf(cv->gameObject());
  if (g.scale.x == 0 || g.scale.y == 0) return;
  Vec2 local{(screen.x - g.origin.x) / g.scale.x, (screen.y - g.origin.y) / g.scale.y};
  holder->transform().SetLocalPosition({local.x, local.y, 0});
  if (GameObject* i = img.get()) holder->transform().SetLocalScale(i->transform().localScale());
}

void VantorEffect::SetTrigger(const std::string& trigger) { Fire(vantorEffectanimator, trigger); }

const FormTitle* VantorEffect::TitleOf(const std::string& character) const {
  for (const FormTitle& f : formTitles)
    if (f.character == character) return &f;
  return nullptr;
}

void FormTitle::Fields(RecordFields<FormTitle>& f) {
  f.Field("character", &FormTitle::character).Field("rider", &FormTitle::rider).Field("title", &FormTitle::title);
}

void VantorEffect::Register(TypeBuilder<VantorEffect>& t) {
  t.Field("bottom", &VantorEffect::bottom)
      .Field("img", &VantorEffect::img)
      .Field("canvas", &VantorEffect::canvas)
      .Field("R1", &VantorEffect::R1)
      .Field("R2", &VantorEffect::R2)
      .Field("vantorEffectanimator", &VantorEffect::vantorEffectanimator)
      .Field("r3Text", &VantorEffect::r3Text)
      .Field("r41Text", &VantorEffect::r41Text)
      .Field("r42Text", &VantorEffect::r42Text)
      .Field("logo", &VantorEffect::logo)
      .Field("logoName", &VantorEffect::logoName)
      .Field("logoColor1", &VantorEffect::logoColor1)
      .Field("logoColor2", &VantorEffect::logoColor2)
      .Field("r51Text", &VantorEffect::r51Text)
      .Field("r52Text", &VantorEffect::r52Text)
      .Field("r53Text", &VantorEffect::r53Text)
      .Field("r54Text", &VantorEffect::r54Text)
      .Field("finalFormname", &VantorEffect::finalFormname)
      .Field("formName", &VantorEffect::formName)
      .Field("formTitles", &VantorEffect::formTitles)
      .Method("CheckPos", &VantorEffect::CheckPos)
      .Method("SetTrigger", &VantorEffect::SetTrigger);
}

VT_REGISTER_COMPONENT(VantorEffect);

}  // namespace vantor
