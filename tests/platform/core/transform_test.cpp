// Transform rules: world and local values through the parent chain.
#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace vt {
namespace {

// The tolerance is absolute and applies to each component separately, so it does not grow with
// large coordinates.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldPositionThroughRotatedScaledParent) {
  World w;
  GameObject* parent = w.CreateObject("P");
  parent->transform().SetLocalPosition({1, 2, 0});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = w.CreateObject("C", parent);
  child->transform().SetLocalPosition({1, 0, 0});
  // Scale applies first, then rotation, then translation: (1,0,0) doubles to (2,0,0), turns to
  // (0,2,0), and lands at (1,4,0).
  ExpectNear(child->transform().position(), {1, 4, 0});
  ExpectNear(parent->transform().InverseTransformPoint({1, 4, 0}), {1, 0, 0});
  child->transform().SetPosition({3, 2, 0});
  // The inverse runs backwards: the offset (2,0,0) turns back to (0,-2,0), then halves to
  // (0,-1,0).
  ExpectNear(child->transform().localPosition(), {0, -1, 0});
  ExpectNear(child->transform().right(), {0, 1, 0});
}

TEST(TransformTest, EulerRoundTrip) {
  for (Vec3 e : {Vec3{0, 0, 30}, Vec3{10, 20, 30}, Vec3{0, 180, 0}, Vec3{350, 0, 270}}) {
    Quat q = Quat::Euler(e);
    Quat back = Quat::Euler(q.ToEuler());
    // Compares rotations rather than angles, because different Euler triples can describe the same
    // rotation.
    EXPECT_TRUE(q.ApproxEq(back)) << e.x << " " << e.y << " " << e.z;
  }
  ExpectNear(Quat::Euler({0, 0, -90}).ToEuler(), {0, 0, 270});
}

TEST(TransformTest, ReparentKeepsWorldPose) {
  World w;
  GameObject* a = w.CreateObject("A");
  a->transform().SetLocalPosition({5, 0, 0});
  a->transform().SetLocalScale({2, 2, 2});
  GameObject* b = w.CreateObject("B");
  b->transform().SetLocalPosition({1, 1, 0});
  b->transform().SetParent(&a->transform());
  ExpectNear(b->transform().position(), {1, 1, 0});
  // The offset from the new parent, (-4,1,0), is divided by its scale of 2.
  ExpectNear(b->transform().localPosition(), {-2, 0.5f, 0});
  EXPECT_EQ(w.Find("A/B"), b);
}

TEST(TransformTest, ApproximatelyMatchesTheToysRule) {
  // The sum rounds to the next float above 1, so this pair is close but not equal.
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.0001f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  // Near zero the tolerance must stay below 1e-30.
  EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

}  // namespace
}  // namespace vt
