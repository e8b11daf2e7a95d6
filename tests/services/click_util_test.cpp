// The top-most hit test: nearest to the camera wins, not the one drawn on
// top; the first listed wins a tie; 3D hit areas are tested along the ray.
#include "services/click_util.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/collider_3d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

using namespace vt;
namespace {

class Asker : public Component {
 public:
  static void Register(TypeBuilder<Asker>&) {}
};
VT_REGISTER_COMPONENT(Asker);

class ClickUtilTest : public ::testing::Test {
 protected:
  ClickUtilTest() {
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 9.6f;
  }
  GameObject* Box2D(const std::string& name, Vec3 pos, int order = 0) {
    GameObject* o = w.CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider2D>()->size = {4, 4};
    o->AddComponent<SpriteRenderer>()->sortingOrder = order;
    o->AddComponent<Asker>();
    return o;
  }
  // The pointer over world (x, y).
  void PointAt(float x, float y) {
    PointerInput::Get().PointerMove({540 + x * 100, 960 + y * 100});
    w.Frame();
  }
  bool Top(GameObject* o) { return ClickUtil::IsTopMostHit(o->GetComponent<Asker>()); }
  World w;
  LogCapture log;
};

TEST_F(ClickUtilTest, NearestToTheCameraWinsWhateverTheDrawingOrder) {
  struct Case {
    const char* what;
    Vec3 a, b;
    int orderA, orderB;
    bool aWins;
  };
  const Case cases[] = {
      {"a nearer, drawn below", {0.5f, 0, 0}, {1.5f, 0, 0}, 0, 10, true},
      {"b nearer, drawn below", {1.5f, 0, 0}, {-0.5f, 0, 0}, 10, 0, false},
      {"z does not count", {0.5f, 0, 50}, {1, 0, -5}, 0, 0, true},
      {"a tie: the first listed wins", {1, 0, 0}, {-1, 0, 0}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* a = Box2D("A", c.a, c.orderA);
    GameObject* b = Box2D("B", c.b, c.orderB);
    PointAt(0.5f, 0.5f);
    EXPECT_EQ(Top(a), c.aWins);
    EXPECT_EQ(Top(b), !c.aWins);
    Destroy(a);
    Destroy(b);
    w.Frame();
  }
}

TEST_F(ClickUtilTest, LogsTheHitsAndEachDistanceWithTheAskersName) {
  GameObject* a = Box2D("A", {3, 4, 0});
  Box2D("B", {1, 0, 0});
  PointAt(2, 2);
  log.Clear();
  EXPECT_FALSE(Top(a));
  std::vector<std::string> texts;
  for (auto& l : log.lines()) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"=== 2D Hits ===", "Hit: A", "Hit: B", "5A", "1A"}));
}

TEST_F(ClickUtilTest, NotUnderThePointerOrNoHitsOrNoCamera) {
  GameObject* a = Box2D("A", {5, 5, 0});
  GameObject* b = Box2D("B", {0, 0, 0});
  PointAt(0, 0);
  EXPECT_FALSE(Top(a));  // the press came from elsewhere
  EXPECT_TRUE(Top(b));
  PointAt(-8, 0);  // over nothing: false, and nothing logged
  log.Clear();
  EXPECT_FALSE(Top(b));
  EXPECT_TRUE(log.lines().empty());
  PointAt(0, 0);
  Destroy(w.Find("Main Camera"));
  w.Frame();
  EXPECT_FALSE(Top(b));
}

TEST_F(ClickUtilTest, WithoutA2DHitAreaTheRayDecidesByDistanceAlongIt) {
  // Spheres and boxes on the ray through world (0, 0), which runs along +z from the near plane.
  GameObject* near = w.CreateObject("Near");
  near->transform().SetPosition({0, 0, 0});
  near->AddComponent<SphereCollider>()->radius = 1;
  near->AddComponent<Asker>();
  GameObject* far = w.CreateObject("Far");
  far->transform().SetPosition({0, 0, 5});
  far->AddComponent<BoxCollider>()->size = {3, 3, 3};
  far->AddComponent<Asker>();
  // A 2D object under the pointer nearer in x-y does not take part in the 3D test.
  Box2D("Flat", {0, 0, -1});
  PointAt(0, 0);
  EXPECT_TRUE(Top(near));
  EXPECT_FALSE(Top(far));
  // Moved behind the box, the sphere loses; a box turned and scaled is still hit at its face.
  near->transform().SetPosition({0, 0, 9});
  far->transform().SetLocalScale({1, 1, 2});
  far->transform().SetEulerAngles({0, 0, 45});
  PointAt(0, 0);
  EXPECT_FALSE(Top(near));
  EXPECT_TRUE(Top(far));
  auto hits = Physics::RaycastAll(Camera::main->ScreenPointToRay({540, 960, 0}));
  ASSERT_EQ(hits.size(), 2u);
  // The camera's near plane is at z = -9.7: the box's face at z = 2 is 11.7 away, the sphere's front 17.7.
  for (auto& h : hits) EXPECT_NEAR(h.distance, h.collider->name() == "Far" ? 11.7f : 17.7f, 1e-3) << h.collider->name();
  EXPECT_TRUE(log.Contains("=== 3D Hits ==="));
}

TEST(Collider3D, RayTestsOfBoxesAndSpheres) {
  World w;
  GameObject* o = w.CreateObject("S");
  o->transform().SetPosition({0, 2, 0});
  o->transform().SetLocalScale({1, 3, 1});
  SphereCollider* s = o->AddComponent<SphereCollider>();
  struct Case {
    Vec3 origin, dir;
    bool hit;
    float distance;
  };
  const Case cases[] = {
      {{0, 2, -10}, {0, 0, 1}, true, 8.5f},  // radius 0.5 x the largest scale 3
      {{0, 2, 0}, {1, 0, 0}, true, 0},       // from inside
      {{0, 2, 10}, {0, 0, 1}, false, 0},     // pointing away
      {{3, 2, -10}, {0, 0, 1}, false, 0},    // passing beside
  };
  for (const Case& c : cases) {
    float d = -1;
    EXPECT_EQ(s->Raycast({c.origin, c.dir}, d), c.hit) << c.origin.x << "," << c.origin.z;
    if (c.hit) {
      EXPECT_NEAR(d, c.distance, 1e-4);
    }
  }
  o->SetActive(false);
  EXPECT_TRUE(Physics::RaycastAll({{0, 2, -10}, {0, 0, 1}}).empty());
}

}  // namespace
}  // namespace vantor
