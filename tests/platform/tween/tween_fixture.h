// A small world for tween tests: one object with a sprite view and a float
// field, stepped frame by frame at 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tween.h"

namespace vt::tween_test {

// A component with a plain float, the kind of field float tweens drive.
class Gauge : public Component {
 public:
  float value = 0;
};

// A world of its own (worlds nest: the newest is the current one).
struct Scene {
  World w;
  GameObject* obj = w.CreateObject("Thing");
  SpriteRenderer* sr = obj->AddComponent<SpriteRenderer>();
  Gauge* gauge = obj->AddComponent<Gauge>();
  LogCapture log;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) w.Frame();
  }
  int Problems() const { return log.Count(LogLevel::Warning) + log.Count(LogLevel::Error); }
};

struct TweenFixture : ::testing::Test, Scene {};

inline float OutQuad(float p) { return p * (2 - p); }
constexpr float kTol = 1e-4f;

}  // namespace vt::tween_test
