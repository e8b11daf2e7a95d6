// The camera's mapping between world points and design-resolution screen pixels,
// which every pointer position goes through.
#include <gtest/gtest.h>

#include "input_test_util.h"

namespace vt::testing {
namespace {

using CameraMappingTest = InputFixture;

void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

TEST_F(CameraMappingTest, DesignScreenShowsTenPointEightByNineteenPointTwoUnits) {
  struct Case {
    Vec3 world, screen;
  };
  const Case cases[] = {
      {{0, 0, 0}, {540, 960, 10}},
      {{-5.4f, -9.6f, 0}, {0, 0, 10}},
      {{5.4f, 9.6f, 0}, {1080, 1920, 10}},
      {{1, -2, 3}, {640, 760, 13}},  // z is the distance in front of the camera
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, "to screen");
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, "to world");
  }
  EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 100);
}

TEST_F(CameraMappingTest, FollowsTheCameraObject) {
  camera->transform().SetPosition({0.3f, -0.2f, -10});  // mid-shake
  ExpectNear(camera->WorldToScreenPoint({0.3f, -0.2f, 0}), {540, 960, 10}, "centre follows");
  // A turned camera: its right is world up, so a point to the world's right shows below the centre.
  camera->transform().SetPosition({0, 0, -10});
  camera->transform().SetEulerAngles({0, 0, 90});
  ExpectNear(camera->WorldToScreenPoint({1, 0, 0}), {540, 860, 10}, "rolled");
  ExpectNear(camera->ScreenToWorldPoint({540, 860, 10}), {1, 0, 0}, "rolled back");
}

TEST_F(CameraMappingTest, RayStartsOnTheNearPlaneAndLooksAlongTheView) {
  Ray r = camera->ScreenPointToRay({640, 960, 0});
  ExpectNear(r.origin, {1, 0, -10 + camera->nearClipPlane}, "origin");
  ExpectNear(r.direction, {0, 0, 1}, "direction");
  ExpectNear(r.GetPoint(10 - camera->nearClipPlane), {1, 0, 0}, "reaches z = 0");
}

TEST_F(CameraMappingTest, MainIsTheLatestCameraUntilItIsDestroyed) {
  EXPECT_EQ(Camera::main.get(), camera);
  GameObject* second = world->CreateObject("Second");
  auto* cam2 = second->AddComponent<Camera>();
  EXPECT_EQ(Camera::main.get(), cam2);
  world->Destroy(second);
  EXPECT_FALSE(Camera::main) << "a destroyed camera leaves no dangling main";
}

TEST_F(CameraMappingTest, BrokenSizeFallsBackInsteadOfDividingByZero) {
  camera->orthographicSize = 0;
  Vec3 s = camera->WorldToScreenPoint({1, 0, 0});
  EXPECT_TRUE(std::isfinite(s.x));
  EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 1920.0f / 10.0f);
}

}  // namespace
}  // namespace vt::testing
