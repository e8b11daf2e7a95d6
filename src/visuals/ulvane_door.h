// The rider-5 door effect's layering: the logo draws just above the door,
// both just below the character on the character layer.
#pragma once

#include "common/types.h"

namespace vt {
class SpriteRenderer;
}

namespace vantor {

class UlvaneDoor : public Component {
 public:
  // The scene's "Character" sorting layer is its default layer.
  static constexpr int kCharacterLayer = 0;

  Ref<SpriteRenderer> ulvaneLogo;  // put in the character layer at order -1
  Ref<SpriteRenderer> ulvaneDoor;  // put in the character layer at order -2, behind the logo

  void SetOrder();

  static void Register(TypeBuilder<UlvaneDoor>& t);
};

}  // namespace vantor
