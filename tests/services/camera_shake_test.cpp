// Camera shakes come back exactly to rest; pose moves sweep plainly and zoom at the end.
#include "services/camera_shake.h"

#include "platform/render/camera.h"
#include "support/toy_fixture.h"

namespace vantor {

using namespace vt;
namespace {

class CameraShakeTest : public testing::ToyFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadScene(R"({"objects": [{"name": "Main Camera", "position": [0.25, -1, -10],
      "components": [{"type": "Camera", "orthographicSize": 9.6}, {"type": "CameraShake"}]}]})"));
    shake = CameraShake::instance.get();
    ASSERT_NE(shake, nullptr);
    world.Frame();
  }
  Vec3 pos() { return shake->transform().position(); }
  CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, ShakeStaysWithinItsRadiusAndReturnsExactly) {
  const Vec3 rest = pos();
  shake->ToShake(0.1f, 0.05f);
  EXPECT_TRUE(shake->isShaking);
  bool moved = false;
  for (int i = 0; i < 10; ++i) {
    EXPECT_LE(Vec3::Distance(pos(), rest), 0.1f + 1e-5f);
    moved |= !(pos() == rest);
    world.Frame();
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(pos(), rest);  // exactly, not nearly
  EXPECT_FALSE(shake->isShaking);
}

TEST_F(CameraShakeTest, ZeroDurationShakeDoesNotMove) {
  const Vec3 rest = pos();
  shake->ToShake(1, 0);
  EXPECT_EQ(pos(), rest);
  EXPECT_FALSE(shake->isShaking);
}

TEST_F(CameraShakeTest, MoveSweepsAnglesPlainlyAndZoomsOneFrameAfterArriving) {
  shake->transform().SetEulerAngles({0, 0, 350});
  shake->StartCoroutine(shake->MoveZoomAndRotateCamera({1, 2, -10}, 5, {0, 0, 10}, 0.5f));
  // The first step already counts one frame: after 14 more, elapsed is 15/60 s,
  // half way, and 350° → 10° the long way reads 180°.
  for (int i = 0; i < 14; ++i) world.Frame();
  EXPECT_NEAR(shake->transform().eulerAngles().z, 180, 0.01);
  EXPECT_FLOAT_EQ(vt::Camera::main->orthographicSize, 9.6f);
  for (int i = 0; i < 15; ++i) world.Frame();  // elapsed reaches the duration: target pose, old size
  EXPECT_NEAR(pos().x, 1, 1e-5);
  EXPECT_NEAR(shake->transform().eulerAngles().z, 10, 0.01);
  EXPECT_FLOAT_EQ(vt::Camera::main->orthographicSize, 9.6f);
  world.Frame();
  EXPECT_FLOAT_EQ(vt::Camera::main->orthographicSize, 5);
}

}  // namespace
}  // namespace vantor
