// The faint dot beside a rider button that keeps showing, on the way to the nine,
// which riders have been pressed: the press flash fades, the dot stays until the
// device starts over, is cancelled or transforms (the button's press flag clears).
#pragma once

#include "common/types.h"

namespace vt {
class SpriteRenderer;
}

namespace vantor {

class ZentabButton;

class ZentabMark : public Component {
 public:
  Ref<ZentabButton> button;  // the rider it marks; the parent's button when not set
  Ref<SpriteRenderer> sr;    // the dot; the object's own picture when not set
  float level = 0.55f;       // alpha of a shown dot (0..1)

  void Awake() override;
  void LateUpdate() override;

  // Shown: the rider counts towards the nine (pressed since the device started over)
  // and the device is still gathering them.
  bool Shown() const;

  static void Register(TypeBuilder<ZentabMark>& t);
};

}  // namespace vantor
