// Rich-text labels: a Text whose markup the raster reads.
#include "platform/ui/styled_text.h"

namespace vt {

void StyledText::Register(TypeBuilder<StyledText>& t) { t.Base<Text>(); }

VT_REGISTER_COMPONENT(StyledText);

}  // namespace vt
