#include "platform/render/light_2d.h"

namespace vt {

void Light2D::Register(TypeBuilder<Light2D>& t) {
  t.Field("intensity", &Light2D::intensity).Field("radius", &Light2D::radius).Field("color", &Light2D::color);
}

VT_REGISTER_COMPONENT(Light2D);

}  // namespace vt
