// A text label that reads the text raster's rich tags: <b>, <color=#RRGGBB[AA]>
// and <size=N>, each with its closing tag.
#pragma once

#include "platform/ui/text.h"

namespace vt {

class StyledText : public Text {
 public:
  bool rich() const override { return true; }
  static void Register(TypeBuilder<StyledText>& t);
};

}  // namespace vt
