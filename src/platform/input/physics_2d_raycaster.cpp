// The scene pointer source switch.
#include "platform/input/physics_2d_raycaster.h"

#include "platform/input/pointer_input.h"

namespace vt {

void Physics2DRaycaster::OnEnable() { PointerInput::Get().sceneEnabled = true; }
void Physics2DRaycaster::OnDisable() { PointerInput::Get().sceneEnabled = false; }
// Gone with its camera: the scene is not left deaf.
void Physics2DRaycaster::OnDestroy() { PointerInput::Get().sceneEnabled = true; }

void Physics2DRaycaster::Register(TypeBuilder<Physics2DRaycaster>&) {}

VT_REGISTER_COMPONENT(Physics2DRaycaster);

}  // namespace vt
