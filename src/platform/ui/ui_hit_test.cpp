// Interface hit testing for the input path.
#include "platform/ui/ui_hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/input/pointer_input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_walk.h"

namespace vt {

namespace {

bool Live(const Component* c) { return c && !c->destroyed() && c->enabled(); }

// Parts that only lay out or draw: they never handle a pointer themselves.
bool DrawingPart(Component* c) {
  return dynamic_cast<RectTransform*>(c) || dynamic_cast<Canvas*>(c) || dynamic_cast<Graphic*>(c);
}

// The component whose object takes events for a hit on `hit`, searching up to the canvas.
Component* HandlerFor(Component* hit, GameObject* canvasObject) {
  for (GameObject* o = hit->gameObject(); o; o = o->parent()) {
    Component* other = nullptr;
    for (auto& c : o->components()) {
      if (!Live(c.get())) continue;
      if (dynamic_cast<Selectable*>(c.get())) return c.get();
      if (!other && !DrawingPart(c.get())) other = c.get();
    }
    if (other) return other;
    if (o == canvasObject) break;
  }
  return hit;
}

Rect FingerRect(Rect r) {
  const float m = Selectable::kMinHitSize;
  if (r.w < m) {
    r.x -= (m - r.w) * 0.5f;
    r.w = m;
  }
  if (r.h < m) {
    r.y -= (m - r.h) * 0.5f;
    r.h = m;
  }
  return r;
}

float DistanceTo(Rect r, Vec2 p) {
  float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.w)});
  float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.h)});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Component* UIHitTest::TopMost(Vec2 screen) {
  struct Hit {
    Component* c = nullptr;
    GameObject* canvas = nullptr;
    int index = -1;
    float distance = 0;  // from the drawn rectangle, for margins
  };
  Hit direct;
  std::vector<Hit> fingers;
  int counter = 0;
  for (Canvas* canvas : Canvas::RootCanvasesInOrder()) {
    if (canvas->behindWorld) continue;  // under the world: never in front of it
    GameObject* canvasObject = canvas->gameObject();
    if (!GraphicRaycaster::CanvasTakesHits(canvasObject)) continue;
    auto pre = [&](GameObject* o, const UIGeometry& g, int index) {
      bool inside = g.ScreenRect().Contains(screen);
      if (!inside) return;
      for (auto& c : o->components())
        if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && Live(gr) && gr->raycastTarget) {
          direct = {gr, canvasObject, index};
          break;
        }
    };
    auto post = [&](GameObject* o, const UIGeometry& g, int lastIndex) {
      if (!o->GetComponent<RectTransform>()) return;
      for (auto& c : o->components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && Live(s) && s->interactable) {
          Rect r = g.ScreenRect();
          if (FingerRect(r).Contains(screen)) fingers.push_back({s, canvasObject, lastIndex, DistanceTo(r, screen)});
          break;
        }
    };
    ui::Walk(canvasObject, UIGeometry::Screen(), counter, pre, post);
  }

  Component* handler = direct.c ? HandlerFor(direct.c, direct.canvas) : nullptr;
  // Drawn parts of a control beat another control's margin; a margin beats
  // anything drawn below it.
  if (handler && dynamic_cast<Selectable*>(handler)) return handler;
  // Among margins above the drawn hit, the nearest control; ties to the one on top.
  const Hit* best = nullptr;
  for (const Hit& f : fingers)
    if (f.index > direct.index && (!best || f.distance <= best->distance)) best = &f;
  if (best) return best->c;
  return handler;
}

void UIHitTest::Install() {
  PointerInput::Get().uiHitTest = [](Vec2 screen) { return UIHitTest::TopMost(screen); };
}

}  // namespace vt
