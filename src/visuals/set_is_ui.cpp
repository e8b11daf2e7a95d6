// Registered so scene data can carry the marker.
#include "visuals/set_is_ui.h"

namespace vantor {
VT_REGISTER_COMPONENT(SetIsUi);
}  // namespace vantor
