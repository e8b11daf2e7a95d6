// Push buttons.
#include "platform/ui/button.h"

namespace vt {

// Runs the onClick listeners only while IsInteractable() holds, and registers both the list and
// Press by name.
void Button::Press() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

void Button::Register(TypeBuilder<Button>& t) {
  RegisterSelectableFields(t);
  t.Field("onClick", &Button::onClick).Method("Press", &Button::Press);
}

VT_REGISTER_COMPONENT(Button);

}  // namespace vt
