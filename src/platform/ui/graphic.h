// The base of everything an interface tree draws (images, text labels): a
// colour, whether it takes pointer hits, and a fade the controls drive.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class RectTransform;

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};    // tint, RGBA from 0 to 1, multiplied into the drawing
  bool raycastTarget = true;  // takes part in interface hit tests

  RectTransform* rectTransform() const;

  // A multiplier on the drawn alpha that is not part of the colour (a toggle's
  // checkmark fades with it); 1 unless a control says otherwise.
  float canvasAlpha() const { return canvasAlpha_; }
  void SetCanvasAlpha(float a) { canvasAlpha_ = Clamp01(a); }

 protected:
  // Registers the fields every graphic shares, under the derived type.
  template <class T>
  static void RegisterGraphicFields(TypeBuilder<T>& t) {
    t.Field("color", static_cast<Color T::*>(&Graphic::color))
        .Field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
  }

 private:
  float canvasAlpha_ = 1;
};

}  // namespace vt
