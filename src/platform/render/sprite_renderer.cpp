// The sprite view's material parameters and its registration.
#include "platform/render/sprite_renderer.h"

#include "platform/core/log.h"

namespace vt {

void SpriteRenderer::SetFloat(const std::string& name, float v) {
  if (name == "_PixelateFade")
    material.pixelateFade = v;
  else if (name == "_Saturation")
    material.saturation = v;
  else if (name == "_MetalFade")
    material.metalFade = v;
  else
    Log::Warning("material has no float '" + name + "'");
}

float SpriteRenderer::GetFloat(const std::string& name) const {
  if (name == "_PixelateFade") return material.pixelateFade;
  if (name == "_Saturation") return material.saturation;
  if (name == "_MetalFade") return material.metalFade;
  return 0;
}

void SpriteRenderer::SetColor(const std::string& name, Color c) {
  if (name == "_BaseColor")
    material.baseColor = c;
  else
    Log::Warning("material has no colour '" + name + "'");
}

Color SpriteRenderer::GetColor(const std::string& name) const {
  return name == "_BaseColor" ? material.baseColor : Color{};
}

void SpriteRenderer::Register(TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("sortingLayer", &SpriteRenderer::sortingLayer)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("maskInteraction", &SpriteRenderer::maskInteraction)
      .Field("material", &SpriteRenderer::material)
      .Field("size", &SpriteRenderer::size);
}

VT_REGISTER_COMPONENT(SpriteRenderer);

}  // namespace vt
