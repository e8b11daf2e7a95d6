#include "platform/render/post_volume.h"

namespace vt {

void PostVolume::Register(TypeBuilder<PostVolume>& t) {
  t.Field("contrast", &PostVolume::contrast)
      .Field("bloomEnabled", &PostVolume::bloomEnabled)
      .Field("bloomThreshold", &PostVolume::bloomThreshold)
      .Field("bloomIntensity", &PostVolume::bloomIntensity);
}

VT_REGISTER_COMPONENT(PostVolume);

}  // namespace vt
