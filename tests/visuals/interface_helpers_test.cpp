// Interface helpers: an element that follows a world object, and the
// smoothed frame-rate readout with its key.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/key_input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/on_screen_label.h"
#include "platform/ui/rect_transform.h"
#include "visuals/follow_ui.h"
#include "visuals/fps_display.h"

namespace vantor {

using namespace vt;
namespace {

// ---------------------------------------------------------------- FollowUI

// The toy's camera: 100 pixels per world unit, world (0, 0) at screen (540, 960).
class FollowUITest : public ::testing::Test {
 protected:
  FollowUITest() {
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 9.6f;
    canvas = w.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    target = w.CreateObject("Hero");
  }
  FollowUI* Follower(bool followScale, Vec3 offset = {}) {
    GameObject* o = w.CreateObject("Caption", canvas);
    rt = o->AddComponent<RectTransform>();
    FollowUI* f = o->AddComponent<FollowUI>();
    f->targetWorld = Ref<GameObject>(target);
    f->followScale = followScale;
    f->offset = offset;
    return f;
  }
  World w;
  GameObject* canvas = nullptr;
  GameObject* target = nullptr;
  RectTransform* rt = nullptr;
};

TEST_F(FollowUITest, SitsOverTheTargetAndTakesItsXScaleOnEveryAxis) {
  struct Case {
    Vec3 pos, offset, scale;
    bool followScale;
    Vec2 anchored;
    Vec3 elementScale;
  };
  const Case cases[] = {
      {{1, 2, 0}, {0, 0, 0}, {2, 3, 1}, true, {100, 200}, {2, 2, 2}},
      {{-2, 0, 0}, {0, 1.5f, 0}, {0.5f, 4, 1}, true, {-200, 150}, {0.5f, 0.5f, 0.5f}},
      {{3, -1, 0}, {0, 0, 0}, {2, 3, 1}, false, {300, -100}, {1, 1, 1}},  // moves only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchored.x);
    FollowUI* f = Follower(c.followScale, c.offset);
    target->transform().SetPosition(c.pos);
    target->transform().SetLocalScale(c.scale);
    w.Frame();
    EXPECT_NEAR(rt->anchoredPosition.x, c.anchored.x, 1e-3);
    EXPECT_NEAR(rt->anchoredPosition.y, c.anchored.y, 1e-3);
    Vec3 s = f->transform().localScale();
    EXPECT_NEAR(s.x, c.elementScale.x, 1e-6);
    EXPECT_NEAR(s.y, c.elementScale.y, 1e-6);
    EXPECT_NEAR(s.z, c.elementScale.z, 1e-6);
    Destroy(f->gameObject());
    w.Frame();
  }
}

TEST_F(FollowUITest, WithoutATargetOrOnceItIsGoneTheElementStaysPut) {
  FollowUI* f = Follower(true);
  f->targetWorld = {};
  rt->anchoredPosition = {12, 34};
  w.Frame();
  EXPECT_EQ(rt->anchoredPosition, (Vec2{12, 34}));

  f->targetWorld = Ref<GameObject>(target);
  target->transform().SetPosition({1, 1, 0});
  w.Frame();
  EXPECT_NEAR(rt->anchoredPosition.x, 100, 1e-3);
  Destroy(target);
  w.Frame();
  w.Frame();
  EXPECT_NEAR(rt->anchoredPosition.x, 100, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition.y, 100, 1e-3);
}

TEST_F(FollowUITest, TakesTheMainCameraWhenNoneIsSet) {
  FollowUI* f = Follower(false);
  EXPECT_EQ(f->worldCamera.get(), Camera::main.get());
}

// ---------------------------------------------------------------- FPSDisplay

TEST(FPSDisplay, ApproachesTheTrueRateFromAboveRoundedUp) {
  struct Case {
    float dt;
    int settled;  // ceil(1 / dt)
  };
  const Case cases[] = {{1.0f / 60, 60}, {1.0f / 30, 30}, {0.021f, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    World w;
    FPSDisplay* f = w.CreateObject("Fps")->AddComponent<FPSDisplay>();
    EXPECT_EQ(f->Fps(), 0);  // no reading before any frame, rather than a division by zero
    int last = 1 << 30;
    for (int i = 0; i < 200; ++i) {
      w.Frame(c.dt);
      const int fps = f->Fps();
      EXPECT_LE(fps, last) << i;       // falls steadily
      EXPECT_GE(fps, c.settled) << i;  // always from above
      last = fps;
    }
    EXPECT_LE(last, c.settled + 1);
    // After one frame the smoothed time is a tenth of the frame: ten times the rate.
    World w2;
    FPSDisplay* g = w2.CreateObject("Fps")->AddComponent<FPSDisplay>();
    w2.Frame(c.dt);
    EXPECT_NEAR(g->smoothed(), c.dt * 0.1f, 1e-7);
    EXPECT_EQ(g->Label(), "FPS: " + std::to_string(static_cast<int>(std::ceil(1.0f / (c.dt * 0.1f)))));
  }
}

TEST(FPSDisplay, HiddenUntilF3AndDrawnYellowInTheTopLeftCorner) {
  World w;
  FPSDisplay* f = w.CreateObject("Fps")->AddComponent<FPSDisplay>();
  auto labels = [] {
    int n = 0;
    for (auto& l : OnScreenLabel::ThisFrame()) n += l.text.rfind("FPS: ", 0) == 0;
    return n;
  };
  w.Frame();
  EXPECT_FALSE(f->shown);
  EXPECT_EQ(labels(), 0);

  KeyInput::Get().KeyDown(KeyCode::F2);  // another key does nothing
  w.Frame();
  EXPECT_FALSE(f->shown);
  KeyInput::Get().KeyDown(KeyCode::F3);
  w.Frame();
  EXPECT_TRUE(f->shown);
  ASSERT_EQ(labels(), 1);
  const OnScreenLabel::Item& item = OnScreenLabel::ThisFrame().back();
  EXPECT_EQ(item.text, f->Label());
  const Rect r = OnScreenLabel::FromTopLeft(10, 10, 100, 30);
  EXPECT_FLOAT_EQ(item.rect.x, r.x);
  EXPECT_FLOAT_EQ(item.rect.y, r.y);
  EXPECT_FLOAT_EQ(item.style.fontSize, 24);
  EXPECT_NEAR(item.style.color.g, 0.92156863f, 1e-6);
  EXPECT_NEAR(item.style.color.b, 0.015686275f, 1e-6);
  w.Frame();  // the press counts in its own frame only
  EXPECT_TRUE(f->shown);
  KeyInput::Get().KeyDown(KeyCode::F3);
  w.Frame();
  EXPECT_FALSE(f->shown);
  EXPECT_EQ(labels(), 0);
}

}  // namespace
}  // namespace vantor
