// Camera mappings between world space and design-resolution screen pixels.
#include "platform/render/camera.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {

namespace {
struct MainCameraSlot {
  Ref<Camera> camera;
};
}  // namespace

Camera* MainCamera::get() const {
  if (!World::Exists()) return nullptr;
  const MainCameraSlot* slot = World::Get().FindService<MainCameraSlot>();
  return slot ? slot->camera.get() : nullptr;
}

float Camera::PixelsPerUnit() const {
  float size = orthographicSize;
  if (!(size > 0)) size = 5;  // a broken size must not divide by zero
  return float(kDesignHeight) / (2 * size);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Transform& t = transform();
  Vec3 local = t.rotation().Inverse() * (world - t.position());
  float ppu = PixelsPerUnit();
  return {local.x * ppu + kDesignWidth * 0.5f, local.y * ppu + kDesignHeight * 0.5f, local.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Transform& t = transform();
  float ppu = PixelsPerUnit();
  Vec3 local{(screen.x - kDesignWidth * 0.5f) / ppu, (screen.y - kDesignHeight * 0.5f) / ppu, screen.z};
  return t.position() + t.rotation() * local;
}

Ray Camera::ScreenPointToRay(Vec3 screen) const {
  return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), transform().forward()};
}

void Camera::Awake() {
  if (!(orthographicSize > 0)) {
    Log::Warning("Camera '" + name() + "': orthographicSize must be positive; using 5");
    orthographicSize = 5;
  }
  World::Get().Service<MainCameraSlot>().camera = Ref<Camera>(this);
}

void Camera::OnDestroy() {
  auto& slot = World::Get().Service<MainCameraSlot>();
  if (slot.camera.get() == this) slot.camera.reset();
}

void Camera::Register(TypeBuilder<Camera>& t) {
  t.Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);
}

VT_REGISTER_COMPONENT(Camera);

}  // namespace vt
