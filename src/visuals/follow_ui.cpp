// The follow step runs after every frame tick, so the element sits where the
// target ended up this frame. A destroyed target tests empty and is left alone.
#include "visuals/follow_ui.h"

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace vantor {

using namespace vt;

void FollowUI::Awake() {
  rectTransform = Ref<RectTransform>(GetComponent<RectTransform>());
  if (!worldCamera) worldCamera = Camera::main;
}

void FollowUI::LateUpdate() {
  GameObject* target = targetWorld.get();
  if (!target) return;
  RectTransform* rt = rectTransform.get();
  Camera* cam = worldCamera.get();
  if (!cam) cam = Camera::main.get();  // the camera set in the scene went away
  if (!rt || !cam) return;
  Vec3 s = cam->WorldToScreenPoint(target->transform().position() + offset);
  Vec2 local{0, 0};
  GameObject* parent = gameObject()->parent();
  RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
  if (!parentRect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(parentRect, {s.x, s.y}, local))
    local = {0, 0};
  rt->anchoredPosition = local;
  if (followScale) {
    const float k = target->transform().localScale().x;
    transform().SetLocalScale({k, k, k});
  }
}

void FollowUI::Register(TypeBuilder<FollowUI>& t) {
  t.Field("targetWorld", &FollowUI::targetWorld)
      .Field("worldCamera", &FollowUI::worldCamera)
      .Field("offset", &FollowUI::offset)
      .Field("followScale", &FollowUI::followScale);
}

VT_REGISTER_COMPONENT(FollowUI);

}  // namespace vantor
