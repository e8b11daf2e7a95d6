// The sprite view's material parameters and its registration.
#include "platform/render/sprite_renderer.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace vt {

void Codec<render::MaterialParams>::Read(const json& j, render::MaterialParams& m, LoadContext& c) {
  if (!j.is_object()) throw DataError("expected a material record, got " + Preview(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "pixelateFade")
      Codec<float>::Read(*it, m.pixelateFade, c);
    else if (k == "saturation")
      Codec<float>::Read(*it, m.saturation, c);
    else if (k == "metalFade")
      Codec<float>::Read(*it, m.metalFade, c);
    else if (k == "baseColor")
      Codec<Color>::Read(*it, m.baseColor, c);
    else if (k == "texOffset")
      Codec<Vec2>::Read(*it, m.texOffset, c);
    else
      throw DataError("unknown material parameter '" + k + "'");
  }
}

void Codec<render::MaterialParams>::Write(const render::MaterialParams& m, json& out, SaveContext& c) {
  out = json{{"pixelateFade", m.pixelateFade}, {"saturation", m.saturation}, {"metalFade", m.metalFade}};
  Codec<Color>::Write(m.baseColor, out["baseColor"], c);
  Codec<Vec2>::Write(m.texOffset, out["texOffset"], c);
}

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
