// The scene's post-processing volume: colour adjustment and bloom.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class PostVolume : public Component {
 public:
  float contrast = 0;        // -100..100
  bool bloomEnabled = true;  // bloom on or off
  float bloomThreshold = 1;  // brightness (max channel, 0..1) where bloom starts
  float bloomIntensity = 0;  // glow strength factor, 0 = no bloom
  static void Register(TypeBuilder<PostVolume>& t);
};

}  // namespace vt
