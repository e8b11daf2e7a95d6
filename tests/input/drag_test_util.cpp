// Registers the drag tests' event probe once for the whole test binary.
#include "drag_test_util.h"

namespace vantor::testing {

using namespace vt;
VT_REGISTER_COMPONENT(DragEventProbe);
}  // namespace vantor::testing
