// Is this object the top-most one under the pointer? Decided by distance to
// the camera, not by drawing order; each test logs what it found.
#pragma once

#include "common/types.h"
#include "platform/render/camera.h"

namespace vantor {

class ClickUtil {
 public:
  static bool IsTopMostHit(Component* mb);
  static bool IsTopMostHit2D(Transform* self);
  static bool IsTopMostHit3D(Transform* self, const vt::Ray& ray);
};

}  // namespace vantor
