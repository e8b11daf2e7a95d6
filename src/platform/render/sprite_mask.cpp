#include "platform/render/sprite_mask.h"

namespace vt {

void SpriteMask::Register(TypeBuilder<SpriteMask>& t) {
  t.Field("sprite", &SpriteMask::sprite)
      .Field("alphaCutoff", &SpriteMask::alphaCutoff)
      .Field("size", &SpriteMask::size);
}

VT_REGISTER_COMPONENT(SpriteMask);

}  // namespace vt
