// Text labels: anchors and registration.
#include "platform/ui/text.h"

namespace vt {

// Splits an anchor into column and row. The enum runs row by row with three columns each, so the
// remainder by 3 gives the column and the quotient the row: MiddleRight is 5, hence right and row
// 1.
ui::Align HorizontalAlign(TextAnchor a) {
  switch (static_cast<int>(a) % 3) {
    case 1:
      return ui::Align::Center;
    case 2:
      return ui::Align::Right;
    default:
      return ui::Align::Left;
  }
}

int VerticalRow(TextAnchor a) { return std::clamp(static_cast<int>(a) / 3, 0, 2); }

void Text::Register(TypeBuilder<Text>& t) {
  RegisterGraphicFields(t);
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("bold", &Text::bold)
      .Method("SetText", &Text::SetText);
}

VT_REGISTER_COMPONENT(Text);

}  // namespace vt
