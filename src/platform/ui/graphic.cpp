// Graphic helpers shared by images and text labels.
#include "platform/ui/graphic.h"

#include "platform/ui/rect_transform.h"

namespace vt {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace vt
