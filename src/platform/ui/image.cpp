// Interface pictures and their registration.
#include "platform/ui/image.h"

#include "platform/core/log.h"

namespace vt {

// Maps the single material colour name onto materialColor and registers the picture's fields. An
// unknown name changes nothing: SetColor logs a warning, while GetColor quietly returns a default
// Color.
void Image::SetColor(const std::string& name, Color c) {
  if (name == "_BaseColor")
    materialColor = c;
  else
    Log::Warning("Image '" + gameObject()->name() + "': material has no colour '" + name + "'");
}

Color Image::GetColor(const std::string& name) const { return name == "_BaseColor" ? materialColor : Color{}; }

void Image::Register(TypeBuilder<Image>& t) {
  RegisterGraphicFields(t);
  t.Field("sprite", &Image::sprite)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("materialColor", &Image::materialColor)
      .Method("SetSprite", &Image::SetSprite);
}

VT_REGISTER_COMPONENT(Image);

}  // namespace vt
