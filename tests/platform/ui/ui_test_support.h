// A world with one screen canvas, helpers that build interface elements, and
// pointer gestures delivered through the real input path.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace vt::uitest {

// Compares position and size field by field within 0.001, so rounding in the layout arithmetic
// does not fail a test; `what` tags each failure, which helps inside loops over cases.
inline void ExpectRect(const Rect& got, const Rect& want, const std::string& what = "") {
  constexpr float kTol = 1e-3f;
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.w, want.w, kTol) << what;
  EXPECT_NEAR(got.h, want.h, kTol) << what;
}

// With equal anchors `size` is the element's own size; with anchors {0,0} and {1,1} it is added to
// the parent's, so {0,0} fills the parent. On a 1080×1920 canvas, pos {300,0} and size {60,60}
// give x = 540 + 300 - 30 = 810, y = 960 - 30 = 930. Designated initialisers must follow this
// field order.
struct Place {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pos{0, 0};
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};
};

class UIFixture : public ::testing::Test {
 protected:
  World w;
  GameObject* canvas = nullptr;

  // Runs before a derived fixture's members are built, so those and the test bodies can rely on
  // `canvas`.
  UIFixture() { canvas = MakeCanvas("Canvas", 0); }

  GameObject* MakeCanvas(const std::string& name, int order) {
    GameObject* c = w.CreateObject(name);
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>()->sortingOrder = order;
    return c;
  }

  GameObject* Element(const std::string& name, GameObject* parent, const Place& p) {
    GameObject* o = w.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->anchoredPosition = p.pos;
    rt->sizeDelta = p.size;
    rt->pivot = p.pivot;
    return o;
  }

  // An element with a raycast-target image.
  GameObject* Panel(const std::string& name, GameObject* parent, const Place& p) {
    GameObject* o = Element(name, parent, p);
    o->AddComponent<Image>();
    return o;
  }

  // The object must have a RectTransform; the lookup is not checked.
  static Rect RectOf(GameObject* o) { return o->GetComponent<RectTransform>()->GetWorldRect(); }

  void Tap(Vec2 at) {
    PointerInput& in = PointerInput::Get();
    in.PointerDown(at);
    // Keeps press and release in separate frames.
    w.Frame();
    in.PointerUp(at);
    w.Frame();
  }

  // Leaves the pointer down: a drag is Press, any number of MoveTo calls, then Release, with one
  // frame after each.
  void Press(Vec2 at) {
    PointerInput::Get().PointerDown(at);
    w.Frame();
  }
  void MoveTo(Vec2 at) {
    PointerInput::Get().PointerMove(at);
    w.Frame();
  }
  void Release(Vec2 at) {
    PointerInput::Get().PointerUp(at);
    w.Frame();
  }
};

}  // namespace vt::uitest
