// Keeps an interface element over a world object, at the object's screen
// position, and optionally at its size.
#pragma once

#include "common/types.h"

namespace vt {
class Camera;
class RectTransform;
}  // namespace vt

namespace vantor {

class FollowUI : public Component {
 public:
  Ref<GameObject> targetWorld;  // the world object followed on screen
  Ref<Camera> worldCamera;      // the main camera when none is set
  Vec3 offset{0, 0, 0};         // added to the target's position, world space, world units
  bool followScale = true;      // also takes the target's local x scale, on all three axes

  void Awake() override;
  void LateUpdate() override;

  static void Register(TypeBuilder<FollowUI>& t);

 private:
  Ref<RectTransform> rectTransform;
};

}  // namespace vantor
