// A world for the drag tests: the toy's camera (orthographic size 9.6 at
// z = -10 over 1080×1920, so 100 pixels per world unit and world (0, 0) at
// screen (540, 960)), pointer helpers on the real input path, and a recorder
// component whose methods end events can be wired to by name.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"

namespace vantor::testing {

using namespace vt;

// Listener target for end events wired as in scene data ("DragEventProbe.Hit").
class DragEventProbe : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  void Put(const char* what) {
    if (log) log->push_back(what);
  }
  void Min() { Put("min"); }
  void Max() { Put("max"); }
  static void Register(TypeBuilder<DragEventProbe>& t) {
    t.Method("Min", &DragEventProbe::Min).Method("Max", &DragEventProbe::Max);
  }
};

class DragFixture : public ::testing::Test {
 protected:
  DragFixture() {
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 9.6f;
    input = &PointerInput::Get();
    probe = w.CreateObject("Probe")->AddComponent<DragEventProbe>();
    probe->log = &events;
  }

  static Vec2 Screen(Vec3 world) { return {540 + world.x * 100, 960 + world.y * 100}; }
  static PointerEventData At(Vec3 world) {
    PointerEventData d;
    d.position = d.pressPosition = Screen(world);
    d.worldPosition = world;
    return d;
  }

  // The real input path: each call queues one pointer event and runs a frame.
  void Press(Vec3 world) {
    input->PointerDown(Screen(world));
    w.Frame();
  }
  void MoveTo(Vec3 world) {
    input->PointerMove(Screen(world));
    w.Frame();
  }
  void Release(Vec3 world) {
    input->PointerUp(Screen(world));
    w.Frame();
  }

  // A scene-style listener calling probe's method ("Min" or "Max").
  EventListener Wire(const char* method) const {
    EventListener l;
    l.target = Ref<GameObject>(probe->gameObject());
    l.component = "DragEventProbe";
    l.method = method;
    return l;
  }

  // An angle in degrees brought into (-180, 180].
  static float Signed(float deg) {
    float a = std::fmod(deg, 360.0f);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
  }

  World w;
  Camera* camera = nullptr;
  PointerInput* input = nullptr;
  DragEventProbe* probe = nullptr;
  std::vector<std::string> events;
};

// Vec3 near-equality with a message naming the case.
inline ::testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace vantor::testing
