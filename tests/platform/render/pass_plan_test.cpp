// Which passes a frame asks for: each of lights, bloom and the grade is left
// out while it cannot change the picture, and runs as soon as it can.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/render/renderer.h"

namespace vt::render {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

SpriteDraw Grey(float v, float alpha = 1) {
  SpriteDraw s;
  s.tex = 1;
  s.color = {v, v, v, alpha};
  return s;
}

// The toy's resting volume: bloom on at 0.6 over a threshold of 0.9, whose
// soft knee starts at 0.45; no contrast.
FrameDraws Resting() {
  FrameDraws f;
  f.camera.clear = {0, 0, 0, 1};
  f.post = {.enabled = true, .contrast = 0, .bloom = true, .bloomThreshold = 0.9f, .bloomIntensity = 0.6f};
  return f;
}

LightDraw Lamp(float intensity = 0.85f) {
  return {.pos = {0, 0}, .radius = 1.3f, .color = {1, 0.9f, 0.6f, 1}, .intensity = intensity};
}

TEST(PassPlan, EachPassRunsOnlyWhileItCanShow) {
  struct Case {
    const char* name;
    std::function<void(FrameDraws&)> setUp;
    bool lights, post, bloom;
  } cases[] = {
      // Neutral: nothing beyond the sprites.
      {"no volume, bright sprite", [](FrameDraws& f) { f.post = {}, f.sprites.push_back(Grey(1)); }, false, false,
       false},
      {"volume with no contrast and no bloom strength",
       [](FrameDraws& f) { f.post.bloomIntensity = 0, f.sprites.push_back(Grey(1)); }, false, false, false},
      {"bloom switched off", [](FrameDraws& f) { f.post.bloom = false, f.sprites.push_back(Grey(1)); }, false, false,
       false},
      {"volume switched off but with contrast",
       [](FrameDraws& f) { f.post.enabled = false, f.post.contrast = 40, f.sprites.push_back(Grey(1)); }, false, false,
       false},
      {"dim content below the knee", [](FrameDraws& f) { f.sprites.push_back(Grey(0.44f)); }, false, false, false},
      {"bright sprite fully transparent", [](FrameDraws& f) { f.sprites.push_back(Grey(1, 0)); }, false, false, false},
      {"bright sprite fully dissolved",
       [](FrameDraws& f) {
         f.sprites.push_back(Grey(1));
         f.sprites.back().mat.pixelateFade = 1;
       },
       false, false, false},
      {"lights at zero strength, black or without reach",
       [](FrameDraws& f) {
         f.lights = {Lamp(0), Lamp(), Lamp()};
         f.lights[1].color = {0, 0, 0, 1};
         f.lights[2].radius = 0;
       },
       false, false, false},
      {"light somewhere undefined",
       [](FrameDraws& f) {
         f.lights = {Lamp()};
         f.lights[0].pos.x = kNaN;
       },
       false, false, false},

      // Not neutral: the pass runs.
      {"a lamp on a dim scene", [](FrameDraws& f) { f.lights = {Lamp(0.2f)}; }, true, false, false},
      {"contrast alone", [](FrameDraws& f) { f.post.bloomIntensity = 0, f.post.contrast = -20; }, false, true, false},
      {"bright sprite at rest", [](FrameDraws& f) { f.sprites.push_back(Grey(1)); }, false, true, true},
      {"just past the knee", [](FrameDraws& f) { f.sprites.push_back(Grey(0.46f)); }, false, true, true},
      {"dim sprite over a bright clear colour",
       [](FrameDraws& f) {
         f.camera.clear = {0.2f, 0.7f, 0.1f, 1}, f.sprites.push_back(Grey(0.1f));
       },
       false, true, true},
      {"dim sprite saturated past its tint",
       [](FrameDraws& f) {
         f.sprites.push_back(Grey(0.3f));
         f.sprites.back().mat.saturation = 2;
       },
       false, true, true},
      {"dim sprite with a metal sheen",
       [](FrameDraws& f) {
         f.sprites.push_back(Grey(0.1f));
         f.sprites.back().mat.metalFade = 0.3f;
       },
       false, true, true},
      {"dim sprite tinted by its material",
       [](FrameDraws& f) {
         f.sprites.push_back(Grey(0.3f));
         f.sprites.back().mat.baseColor = {2, 2, 2, 1};
       },
       false, true, true},
      {"dim sprite and a lamp on top", [](FrameDraws& f) { f.sprites.push_back(Grey(0.3f)), f.lights = {Lamp(0.3f)}; },
       true, true, true},
      {"bright canvas behind the world",
       [](FrameDraws& f) {
         f.uiBehind.push_back({.rect = {0, 0, 10, 10}, .color = {1, 1, 1, 1}});
       },
       false, true, true},
      {"threshold at zero glows from any colour",
       [](FrameDraws& f) { f.post.bloomThreshold = 0, f.sprites.push_back(Grey(0.02f)); }, false, true, true},
      {"undefined sprite colour counts as bright", [](FrameDraws& f) { f.sprites.push_back(Grey(kNaN)); }, false, true,
       true},
      {"undefined threshold counts as 1, knee at 0.5",
       [](FrameDraws& f) { f.post.bloomThreshold = kNaN, f.sprites.push_back(Grey(0.48f)); }, false, false, false},
  };
  for (const Case& c : cases) {
    FrameDraws f = Resting();
    c.setUp(f);
    PassPlan plan = PlanPasses(f);
    EXPECT_EQ(plan.lights, c.lights) << c.name;
    EXPECT_EQ(plan.post, c.post) << c.name;
    EXPECT_EQ(plan.bloom, c.bloom) << c.name;
  }
}

// At threshold 0 the knee is gone: black content gives the bright pass nothing.
TEST(PassPlan, BlackPictureNeverGlows) {
  FrameDraws f = Resting();
  f.post.bloomThreshold = 0;
  f.sprites.push_back(Grey(0));
  EXPECT_FALSE(PlanPasses(f).bloom);
  f.sprites.back().color.g = 0.01f;
  EXPECT_TRUE(PlanPasses(f).bloom);
}

}  // namespace
}  // namespace vt::render
