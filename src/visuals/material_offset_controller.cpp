// Stepping offsets. The time left over after a step is dropped, so a long
// frame still gives one step only.
#include "visuals/material_offset_controller.h"

#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;

void MaterialOffsetController::Start() {
  SpriteRenderer* sr = GetComponent<SpriteRenderer>();
  if (!sr) return;  // nothing to step: stays idle
  targetMaterial = Ref<SpriteRenderer>(sr);
  currentOffset = sr->material.texOffset;
}

void MaterialOffsetController::Update() {
  SpriteRenderer* sr = targetMaterial.get();
  if (!sr) return;
  timer += Time::deltaTime();
  if (timer >= moveInterval) {
    currentOffset = currentOffset + moveDirection * kStep;
    sr->material.texOffset = currentOffset;
    timer = 0;
  }
}

void MaterialOffsetController::Register(TypeBuilder<MaterialOffsetController>& t) {
  t.Field("moveInterval", &MaterialOffsetController::moveInterval)
      .Field("moveDirection", &MaterialOffsetController::moveDirection);
}

VT_REGISTER_COMPONENT(MaterialOffsetController);

}  // namespace vantor
