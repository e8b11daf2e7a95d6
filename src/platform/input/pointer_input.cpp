// Pointer event delivery: press, drag, release, click and enter, one frame's
// queue at a time.
#include "platform/input/pointer_input.h"

#include <cmath>
#include <tuple>

#include "platform/core/log.h"
#include "platform/input/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace vt {

namespace {

// Calls `fn` on each live, enabled component of the object. Handlers may
// destroy or deactivate things, so every step re-checks through handles.
template <class F>
void EachComponent(GameObject* o, F fn) {
  if (!o) return;
  std::vector<Ref<Component>> refs;
  refs.reserve(o->components().size());
  for (auto& c : o->components())
    if (!c->destroyed()) refs.emplace_back(c.get());
  for (auto& r : refs)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) fn(c);
}

}  // namespace

PointerInput& PointerInput::Get() { return World::Get().Service<PointerInput>(); }

PointerInput::PointerInput() {
  World::Get().AddPhase(FramePhase::Input, [this](float) { ProcessFrame(); });
}

// ---------------------------------------------------------------- queries

Vec3 PointerInput::ScreenToWorld(Vec2 screen) const {
  Camera* cam = Camera::main.get();
  if (!cam) return {};
  Vec3 p = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  // Slide along the view axis onto z = 0, where the 2D scene lives.
  Vec3 f = cam->transform().forward();
  if (std::fabs(f.z) > 1e-6f) p = p - f * (p.z / f.z);
  return p;
}

GameObject* PointerInput::SceneObjectAt(Vec2 screen) const {
  if (!Camera::main) {
    if (!warnedNoCamera_) Log::Warning("PointerInput: no main camera; scene objects get no pointer events");
    warnedNoCamera_ = true;
    return nullptr;
  }
  Vec3 w = ScreenToWorld(screen);
  GameObject* best = nullptr;
  std::tuple<int, int, float> bestKey{};
  for (Collider2D* c : Physics2D::OverlapPointAll(w.xy())) {
    GameObject* o = c->gameObject();
    if (o == best) continue;
    const SpriteRenderer* sr = o->GetComponentInParent<SpriteRenderer>();
    // Higher layer, then higher order, then nearer the camera (smaller z).
    std::tuple<int, int, float> key{sr ? sr->sortingLayer : 0, sr ? sr->sortingOrder : 0, -o->transform().position().z};
    if (!best || key > bestKey) {
      best = o;
      bestKey = key;
    }
  }
  return best;
}

PointerInput::Target PointerInput::TargetAt(Vec2 screen) {
  if (uiEnabled && uiHitTest)
    if (Component* c = uiHitTest(screen); c && !c->destroyed() && c->gameObject()) return {c->gameObject(), true};
  if (sceneEnabled)
    if (GameObject* o = SceneObjectAt(screen)) return {o, false};
  return {};
}

bool PointerInput::ButtonHeld() const {
  auto it = pointers_.find(0);
  return it != pointers_.end() && it->second.held;
}

Vec2 PointerInput::Position() const {
  auto it = pointers_.find(0);
  return it != pointers_.end() ? it->second.position : Vec2{};
}

int PointerInput::HeldCount() const {
  int n = 0;
  for (auto& [id, s] : pointers_) n += s.held;
  return n;
}

// ---------------------------------------------------------------- delivery

PointerEventData PointerInput::MakeData(const PointerState& s, Vec2 delta, int pointerId) const {
  PointerEventData d;
  d.position = s.position;
  d.pressPosition = s.pressPosition;
  d.delta = delta;
  d.worldPosition = ScreenToWorld(s.position);
  d.pointerId = pointerId;
  return d;
}

void PointerInput::ProcessFrame() {
  wentDown_ = wentUp_ = false;
  // Handlers may queue more events: those wait for the next frame.
  working_.swap(queue_);
  queue_.clear();
  for (const RawEvent& e : working_) Handle(e);
  working_.clear();
}

void PointerInput::Handle(const RawEvent& e) {
  if (e.pointerId != 0 && !World::Get().multiTouchEnabled) return;
  PointerState& s = pointers_[e.pointerId];
  Vec2 delta = s.known ? e.screen - s.position : Vec2{};
  s.position = e.screen;
  s.known = true;

  auto enterIfNew = [&](const Target& t) {
    if (t.object == s.hover.get()) return;
    s.hover = Ref<GameObject>(t.object);
    if (t.object) {
      PointerEventData d = MakeData(s, delta, e.pointerId);
      EachComponent(t.object, [&](Component* c) { c->OnPointerEnter(d); });
    }
  };

  switch (e.kind) {
    case Kind::Down: {
      if (s.held) {
        // A second press without a release: end the first one without a click.
        PointerEventData d = MakeData(s, delta, e.pointerId);
        EachComponent(s.pressed.get(), [&](Component* c) { c->OnPointerUp(d); });
      }
      s.held = true;
      s.pressPosition = e.screen;
      if (e.pointerId == 0) wentDown_ = true;
      Target t = TargetAt(e.screen);
      enterIfNew(t);
      s.pressed = Ref<GameObject>(t.object);
      if (!t.object) break;
      PointerEventData d = MakeData(s, delta, e.pointerId);
      EachComponent(t.object, [&](Component* c) { c->OnPointerDown(d); });
      if (!t.isInterface) EachComponent(s.pressed.get(), [](Component* c) { c->OnMouseDown(); });
      break;
    }
    case Kind::Move: {
      enterIfNew(TargetAt(e.screen));
      if (s.held && (delta.x != 0 || delta.y != 0)) {
        PointerEventData d = MakeData(s, delta, e.pointerId);
        EachComponent(s.pressed.get(), [&](Component* c) { c->OnDrag(d); });
      }
      break;
    }
    case Kind::Up: {
      if (!s.held) break;
      s.held = false;
      if (e.pointerId == 0) wentUp_ = true;
      Ref<GameObject> pressed = s.pressed;
      s.pressed.reset();
      if (pressed) {
        PointerEventData d = MakeData(s, delta, e.pointerId);
        EachComponent(pressed.get(), [&](Component* c) { c->OnPointerUp(d); });
        // A click needs the release over the same object; the up handlers may
        // have destroyed it, which the handle notices.
        Target t = TargetAt(e.screen);
        if (pressed && t.object == pressed.get()) EachComponent(t.object, [&](Component* c) { c->OnPointerClick(d); });
      }
      if (e.touch) s.hover.reset();
      break;
    }
  }
}

// ---------------------------------------------------------------- Input

bool Input::GetMouseButtonDown(int button) { return button == 0 && PointerInput::Get().ButtonDown(); }
bool Input::GetMouseButtonUp(int button) { return button == 0 && PointerInput::Get().ButtonUp(); }
bool Input::GetMouseButton(int button) { return button == 0 && PointerInput::Get().ButtonHeld(); }
Vec3 Input::mousePosition() { return Vec3{PointerInput::Get().Position()}; }
int Input::touchCount() { return PointerInput::Get().HeldCount(); }

}  // namespace vt
