// An interface picture: a sprite by resource path drawn over the element's
// rectangle (a plain coloured rectangle without one).
#pragma once

#include <string>

#include "platform/ui/graphic.h"

namespace vt {

class Image : public Graphic {
 public:
  std::string sprite;               // resource path ("Image/UI/Play"); "" draws the colour alone
  bool preserveAspect = false;      // fit the picture inside the rectangle instead of stretching it
  Color materialColor{1, 1, 1, 1};  // the material's "_BaseColor", multiplies the colour

  void SetSprite(const std::string& path) { sprite = path; }

  // Named material parameters, as sprites have them: only "_BaseColor".
  void SetColor(const std::string& name, Color c);
  Color GetColor(const std::string& name) const;

  static void Register(TypeBuilder<Image>& t);
};

}  // namespace vt
