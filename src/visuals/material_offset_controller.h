// A texture that scrolls in steps: every `moveInterval` seconds its offset
// jumps by 0.07 of the picture along `moveDirection`.
#pragma once

#include "common/types.h"

namespace vt {
class SpriteRenderer;
}

namespace vantor {

class MaterialOffsetController : public Component {
 public:
  static constexpr float kStep = 0.07f;

  float moveInterval = 0.5f;  // seconds between steps
  Vec2 moveDirection{1, 0};   // texture space, kStep texture widths per step along it
  // The sprite view whose own material copy is stepped; taken when it starts.
  Ref<SpriteRenderer> targetMaterial;

  void Start() override;
  void Update() override;

  Vec2 offset() const { return currentOffset; }

  static void Register(TypeBuilder<MaterialOffsetController>& t);

 private:
  Vec2 currentOffset{0, 0};
  float timer = 0;
};

}  // namespace vantor
