// Canvases: finding the root ones and ordering them for drawing and hits.
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/ui_hit_test.h"

namespace vt {

// Finds the canvases that stand on their own and lists them back to front. The upward walk in
// isRootCanvas and the descent in FindCanvases agree that an outer canvas absorbs those below it,
// even when the outer one is disabled.
bool Canvas::isRootCanvas() const {
  for (GameObject* o = gameObject()->parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

namespace {
void FindCanvases(GameObject* o, std::vector<Canvas*>& out) {
  if (!o->activeInHierarchy()) return;
  if (Canvas* c = o->GetComponent<Canvas>()) {
    if (c->enabled()) out.push_back(c);
    return;  // nested canvases belong to this one
  }
  for (GameObject* ch : o->children()) FindCanvases(ch, out);
}
}  // namespace

std::vector<Canvas*> Canvas::RootCanvasesInOrder() {
  std::vector<Canvas*> out;
  if (!World::Exists()) return out;
  for (GameObject* ch : World::Get().root()->children()) FindCanvases(ch, out);
  // Stability keeps equal orders in hierarchy order: canvases with orders 1, 0, 1 come out as
  // second, first, third.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::Awake() { UIHitTest::Install(); }

void Canvas::Register(TypeBuilder<Canvas>& t) {
  t.Field("sortingOrder", &Canvas::sortingOrder).Field("behindWorld", &Canvas::behindWorld);
}

VT_REGISTER_COMPONENT(Canvas);

}  // namespace vt
