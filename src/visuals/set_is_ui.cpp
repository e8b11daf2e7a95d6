// Registered so scene data can carry the marker.
#include "visuals/set_is_ui.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;
VT_REGISTER_COMPONENT(SetIsUi);
}  // namespace vantor
