// The sprite view: a picture with its own material parameters. It holds plain
// values; the frame collector turns it into draw lists.
#pragma once

#include <string>

#include "platform/core/registry.h"
#include "platform/render/draw_list.h"

namespace vt {

using render::MaskInteraction;

// Pictures are drawn at this many pixels per world unit, centred on the object.
constexpr float kPixelsPerUnit = 100.0f;

class SpriteRenderer : public Component {
 public:
  std::string sprite;       // resource path of the picture ("Image/Card/Vantor"); "" draws nothing
  Color color{1, 1, 1, 1};  // tint multiplied into the picture, 0..1 RGBA
  bool flipX = false;       // mirrors the picture about its local y axis
  bool flipY = false;       // mirrors the picture about its local x axis
  int sortingLayer = 0;     // draw order group, higher in front
  int sortingOrder = 0;     // draw order within the layer, higher in front
  MaskInteraction maskInteraction = MaskInteraction::None;  // how sprite masks clip it
  render::MaterialParams material;                          // this view's own copy of its material
  Vec2 size{0, 0};                                          // world size override; {0,0} takes the picture's size

  // Named material parameters: "_PixelateFade", "_Saturation", "_MetalFade".
  void SetFloat(const std::string& name, float v);
  float GetFloat(const std::string& name) const;
  void SetColor(const std::string& name, Color c);  // "_BaseColor"
  Color GetColor(const std::string& name) const;

  float alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

  // Filled by the collector: the texture behind `sprite` and its pixel size.
  render::TextureId texture = 0;
  std::string loadedSprite;
  int texW = 0, texH = 0;

  static void Register(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace vt

VT_ENUM_NAMES(vt::render::MaskInteraction, "None", "VisibleInsideMask", "VisibleOutsideMask");

// Data form of a sprite's material: {"pixelateFade": 0, "saturation": 1, ...}.
template <>
struct vt::Codec<vt::render::MaterialParams> {
  static void Read(const json& j, render::MaterialParams& m, LoadContext& c);
  static void Write(const render::MaterialParams& m, json& out, SaveContext& c);
};
