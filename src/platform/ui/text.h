// A text label on an interface element, laid out in the element's rectangle.
// The collector rasterises it once per change of text or style.
#pragma once

#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/text_raster.h"

namespace vt {

// Where the text block sits in its rectangle.
enum class TextAnchor : int32_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// The column of an anchor as the text raster aligns lines: left, centre, right.
ui::Align HorizontalAlign(TextAnchor a);
// 0 top, 1 middle, 2 bottom.
int VerticalRow(TextAnchor a);

class Text : public Graphic {
 public:
  std::string text;                              // the shown text, UTF-8 (tags are read only by StyledText)
  float fontSize = 32;                           // design pixels
  TextAnchor alignment = TextAnchor::UpperLeft;  // where the text block sits in the rectangle
  bool wrap = true;                              // break lines at the rectangle's width
  bool bold = false;                             // draw with the bold face

  void SetText(const std::string& s) { text = s; }
  // Rich tags (<b>, <color=#..>, <size=N>) are read only by StyledText.
  virtual bool rich() const { return false; }

  static void Register(TypeBuilder<Text>& t);
};

}  // namespace vt

VT_ENUM_NAMES(vt::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");
