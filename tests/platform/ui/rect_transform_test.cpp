// Interface rectangles: anchors, pivots, nesting, scale, screen points and
// the link between anchoredPosition and the object's local position.
#include <gtest/gtest.h>

#include "platform/ui/rect_transform.h"
#include "ui_test_support.h"

namespace vt {
namespace {

using uitest::ExpectRect;
using uitest::Place;

class RectTransformTest : public uitest::UIFixture {};

TEST_F(RectTransformTest, AnchorsAndPivotsPlaceRectsOnTheScreen) {
  struct Case {
    const char* what;
    Place place;
    Rect want;
  };
  const Case cases[] = {
      {"centred", {.size = {200, 100}}, {440, 910, 200, 100}},
      {"bottom-left corner, pivot at its corner",
       {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pos = {10, 20}, .size = {100, 50}, .pivot = {0, 0}},
       {10, 20, 100, 50}},
      {"top-right corner, inset",
       {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pos = {-10, -10}, .size = {100, 100}, .pivot = {1, 1}},
       {970, 1810, 100, 100}},
      {"stretched with margins", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-40, -60}}, {20, 30, 1040, 1860}},
      {"stretched across, pivot on its bottom edge",
       {.anchorMin = {0, 0.5f}, .anchorMax = {1, 0.5f}, .pos = {0, 100}, .size = {0, 80}, .pivot = {0.5f, 0}},
       {0, 1060, 1080, 80}},
      {"split anchors move the reference point with the pivot",
       {.anchorMin = {0.25f, 0}, .anchorMax = {0.75f, 0}, .pos = {0, 0}, .size = {0, 40}, .pivot = {1, 0}},
       {270, 0, 540, 40}},
  };
  for (const Case& c : cases) {
    GameObject* o = Element(c.what, canvas, c.place);
    ExpectRect(RectOf(o), c.want, c.what);
  }
}

TEST_F(RectTransformTest, NestedRectsFollowTheirParents) {
  GameObject* parent = Element("Parent", canvas, {.pos = {100, 0}, .size = {400, 400}});
  GameObject* corner = Element(
      "Corner", parent, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pos = {10, 10}, .size = {50, 50}, .pivot = {0, 0}});
  GameObject* lowerHalf = Element("Lower", parent, {.anchorMin = {0, 0}, .anchorMax = {1, 0.5f}, .size = {0, 0}});
  GameObject* grandchild = Element("Deep", lowerHalf, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .size = {20, 20}});

  ExpectRect(RectOf(parent), {440, 760, 400, 400});
  ExpectRect(RectOf(corner), {450, 770, 50, 50});
  ExpectRect(RectOf(lowerHalf), {440, 760, 400, 200});
  ExpectRect(RectOf(grandchild), {830, 950, 20, 20});

  // Resizing the parent carries the children along.
  parent->GetComponent<RectTransform>()->sizeDelta = {200, 200};
  ExpectRect(RectOf(corner), {550, 870, 50, 50});
  ExpectRect(RectOf(lowerHalf), {540, 860, 200, 100});
}

TEST_F(RectTransformTest, LocalScaleScalesTheRectAndEverythingInside) {
  GameObject* parent = Element("Parent", canvas, {.size = {100, 100}});
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = Element("Child", parent, {.pos = {25, 0}, .size = {10, 10}});
  ExpectRect(RectOf(parent), {440, 860, 200, 200});
  ExpectRect(RectOf(child), {580, 950, 20, 20});

  // Scales multiply down the chain, per axis.
  child->transform().SetLocalScale({1, 0.5f, 1});
  ExpectRect(RectOf(child), {580, 955, 20, 10});

  // A mirrored element is never inside out: it extends the other way from its pivot.
  GameObject* mirrored = Element("Mirrored", canvas, {.size = {100, 10}, .pivot = {0, 0.5f}});
  mirrored->transform().SetLocalScale({-1, 1, 1});
  ExpectRect(RectOf(mirrored), {440, 955, 100, 10});
}

TEST_F(RectTransformTest, ObjectsWithoutARectPassTheirParentThrough) {
  GameObject* group = w.CreateObject("Group", canvas);  // a plain transform
  group->transform().SetLocalPosition({300, 300, 0});
  GameObject* child =
      Element("Child", group, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .size = {10, 10}, .pivot = {0, 0}});
  ExpectRect(RectOf(child), {0, 0, 10, 10});

  // The canvas covers the design screen whatever its own rect says.
  canvas->GetComponent<RectTransform>()->sizeDelta = {5, 5};
  ExpectRect(RectOf(canvas), {0, 0, 1080, 1920});
}

TEST_F(RectTransformTest, ScreenPointToLocalPointIsRelativeToThePivotInOwnUnits) {
  GameObject* o = Element("E", canvas, {.pos = {100, 0}, .size = {200, 100}, .pivot = {0, 0}});
  auto* rt = o->GetComponent<RectTransform>();
  Vec2 local{-1, -1};
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {650, 970}, local));
  EXPECT_NEAR(local.x, 10, 1e-4f);
  EXPECT_NEAR(local.y, 10, 1e-4f);

  // Points outside the rectangle still convert; scale divides out.
  o->transform().SetLocalScale({2, 4, 1});
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {630, 940}, local));
  EXPECT_NEAR(local.x, -5, 1e-4f);
  EXPECT_NEAR(local.y, -5, 1e-4f);

  // A collapsed rectangle has no local space: the call fails and leaves the output alone.
  o->transform().SetLocalScale({0, 1, 1});
  Vec2 untouched{7, 7};
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {630, 940}, untouched));
  EXPECT_EQ(untouched, (Vec2{7, 7}));
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, untouched));

  // Through the canvas: local points are measured from the screen centre.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas->GetComponent<RectTransform>(),
                                                                       {540 + 30, 960 - 40}, local));
  EXPECT_NEAR(local.x, 30, 1e-4f);
  EXPECT_NEAR(local.y, -40, 1e-4f);
}

// Code written against transforms (tweens of the local position, "move the
// overlay to this local point") and code written against anchoredPosition
// must agree on where the element is.
TEST_F(RectTransformTest, LocalPositionAndAnchoredPositionStayInStep) {
  GameObject* o = Element(
      "E", canvas, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pos = {100, 50}, .size = {20, 20}, .pivot = {0, 0}});
  auto* rt = o->GetComponent<RectTransform>();
  ExpectRect(rt->GetWorldRect(), {100, 50, 20, 20});
  // Local position is the pivot relative to the parent's pivot (the screen centre).
  EXPECT_NEAR(o->transform().localPosition().x, 100 - 540, 1e-3f);
  EXPECT_NEAR(o->transform().localPosition().y, 50 - 960, 1e-3f);

  o->transform().SetLocalPosition({0, 0, 3});
  ExpectRect(rt->GetWorldRect(), {540, 960, 20, 20});
  EXPECT_NEAR(rt->anchoredPosition.x, 540, 1e-3f);
  EXPECT_NEAR(rt->anchoredPosition.y, 960, 1e-3f);
  EXPECT_FLOAT_EQ(o->transform().localPosition().z, 3);  // depth is left alone

  rt->anchoredPosition = {1, 2};
  ExpectRect(rt->GetWorldRect(), {1, 2, 20, 20});
  EXPECT_NEAR(o->transform().localPosition().x, 1 - 540, 1e-3f);
}

}  // namespace
}  // namespace vt
