// A sprite mask that keeps the shape of a sprite view's current picture.
#pragma once

#include "common/types.h"

namespace vt {
class SpriteMask;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

class SetMask : public Component {
 public:
  Ref<SpriteRenderer> spriteRenderer;  // the sprite whose picture the mask copies
  Ref<SpriteMask> spriteMask;          // takes the sprite's picture every frame

  void Update() override;

  static void Register(TypeBuilder<SetMask>& t);
};

}  // namespace vantor
