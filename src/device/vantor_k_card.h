// One card of the completed hero's rider wall: the pictures it is to show
// next, put on its sprite by its own flip animation at the right frame.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/core/codec.h"

namespace vt {
class Animator;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

// A card's front and back pictures (sprite resource paths).
struct cardContent {
  std::string Zheng;
  std::string Fan;

  static void Fields(RecordFields<cardContent>& f) {
    f.Field("Zheng", &cardContent::Zheng).Field("Fan", &cardContent::Fan);
  }
};

class VantorKCard : public Component {
 public:
  std::string zheng;  // resource path of the card's front picture
  std::string fan;    // resource path of the card's back picture
  Ref<SpriteRenderer> spriteRenderer;
  Ref<Animator> animator;

  void Awake() override;
  void ChangeZheng();
  void ChangeFan();

  static void Register(TypeBuilder<VantorKCard>& t);
};

}  // namespace vantor
