// Shared fixture for the pointer-input tests: a world with the toy's camera
// (orthographic size 9.6 at z = -10, so 100 screen pixels per world unit and
// world (0, 0) at screen (540, 960)) and a component that records its hooks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/circle_collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace vt::testing {

// Records every pointer hook as "<object>:<hook>" into a shared list.
class HookRecorder : public Component {
 public:
  std::vector<std::string>* out = nullptr;
  std::vector<PointerEventData> data;
  void Put(const char* what, const PointerEventData* d = nullptr) {
    if (out) out->push_back(name() + ":" + what);
    if (d) data.push_back(*d);
  }
  void OnPointerDown(const PointerEventData& d) override { Put("down", &d); }
  void OnDrag(const PointerEventData& d) override { Put("drag", &d); }
  void OnPointerUp(const PointerEventData& d) override { Put("up", &d); }
  void OnPointerEnter(const PointerEventData& d) override { Put("enter", &d); }
  void OnPointerClick(const PointerEventData& d) override { Put("click", &d); }
  void OnMouseDown() override { Put("mousedown"); }
};

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<World>();
    GameObject* cam = world->CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 9.6f;
    input = &PointerInput::Get();
  }
  void TearDown() override { world.reset(); }

  // An object at `pos` with a box hit area of `size` and a recorder.
  GameObject* Box(const std::string& name, Vec3 pos, Vec2 size, GameObject* parent = nullptr) {
    GameObject* o = world->CreateObject(name, parent);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider2D>()->size = size;
    o->AddComponent<HookRecorder>()->out = &events;
    return o;
  }
  static Vec2 Screen(Vec2 world) { return {540 + world.x * 100, 960 + world.y * 100}; }

  std::unique_ptr<World> world;
  Camera* camera = nullptr;
  PointerInput* input = nullptr;
  std::vector<std::string> events;
};

}  // namespace vt::testing
