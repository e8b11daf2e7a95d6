// The orthographic scene camera: maps between world points and screen pixels
// of the design screen (design_size.h). Its position is its
// object's transform, so anything that moves the object (a shake) moves the view.
#pragma once

#include "platform/core/registry.h"
#include "platform/render/design_size.h"

namespace vt {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera;

// The camera the current world's scene is seen through, read like a handle
// (`Camera::main.get()`, `if (Camera::main)`, `Ref<Camera> c = Camera::main`).
// It keeps no state of its own: each world holds its main camera, set by the
// latest camera to wake there and emptied when that camera goes.
class MainCamera {
 public:
  Camera* get() const;
  Camera* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator Ref<Camera>() const { return Ref<Camera>(get()); }
};

class Camera : public Component {
 public:
  static constexpr MainCamera main{};

  float orthographicSize = 5;         // half the view height in world units
  Color backgroundColor{0, 0, 0, 1};  // clear colour, 0..1 RGBA
  float nearClipPlane = 0.3f;         // view depth, world units from the camera
  float farClipPlane = 1000;          // view depth, world units from the camera

  static int pixelWidth() { return kDesignWidth; }
  static int pixelHeight() { return kDesignHeight; }
  float aspect() const { return float(kDesignWidth) / float(kDesignHeight); }
  // Screen pixels per world unit (the same along both axes).
  float PixelsPerUnit() const;

  // z of the result is the distance in front of the camera along its view axis.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // `screen.z` is that distance in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // Starts on the near plane and runs along the view axis.
  Ray ScreenPointToRay(Vec3 screen) const;

  void Awake() override;
  void OnDestroy() override;

  static void Register(TypeBuilder<Camera>& t);
};

}  // namespace vt
