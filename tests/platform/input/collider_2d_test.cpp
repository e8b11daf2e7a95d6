// Hit areas in their object's world transform, and which of them a point query sees.
#include <gtest/gtest.h>

#include "input_test_util.h"

namespace vt::testing {
namespace {

using HitAreaTest = InputFixture;

struct BoxCase {
  const char* what;
  Vec3 pos, euler, scale;
  Vec2 size, offset;
  Vec2 point;
  bool inside;
};

TEST_F(HitAreaTest, BoxFollowsPositionRotationScaleAndOffset) {
  const BoxCase cases[] = {
      {"plain, inside", {0, 0, 0}, {}, {1, 1, 1}, {2, 1}, {}, {0.9f, 0.4f}, true},
      {"plain, past the short side", {0, 0, 0}, {}, {1, 1, 1}, {2, 1}, {}, {0.2f, 0.6f}, false},
      {"edge counts as inside", {0, 0, 0}, {}, {1, 1, 1}, {2, 1}, {}, {1.0f, 0.5f}, true},
      {"moved", {3, -2, 5}, {}, {1, 1, 1}, {1, 1}, {}, {3.4f, -2.4f}, true},
      // Rotated 90°: the 2×1 box stands 1 wide and 2 tall.
      {"rotated, along the new long side", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {2, 1}, {}, {0.1f, 0.9f}, true},
      {"rotated, past the new short side", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {2, 1}, {}, {0.9f, 0.1f}, false},
      // 45°: the corner direction of a 1×1 box reaches 0.707 along x.
      {"45°, tip of the diamond", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, {1, 1}, {}, {0.69f, 0}, true},
      {"45°, outside the diamond's side", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, {1, 1}, {}, {0.45f, 0.45f}, false},
      {"scaled 3× along x", {0, 0, 0}, {}, {3, 1, 1}, {1, 1}, {}, {1.4f, 0}, true},
      {"scaled 3× along x, y unchanged", {0, 0, 0}, {}, {3, 1, 1}, {1, 1}, {}, {0, 0.6f}, false},
      {"mirrored scale", {0, 0, 0}, {}, {-2, 1, 1}, {1, 1}, {}, {-0.9f, 0}, true},
      {"offset is scaled and rotated", {0, 0, 0}, {0, 0, 90}, {2, 2, 1}, {1, 1}, {1, 0}, {0, 2}, true},
      {"offset moves the box away from the origin", {0, 0, 0}, {0, 0, 90}, {2, 2, 1}, {1, 1}, {1, 0}, {0, 0}, false},
      {"offset along y", {0, 0, 0}, {}, {1, 1, 1}, {1, 1}, {0, 1}, {0.3f, 1.4f}, true},
      {"offset along y leaves the origin", {0, 0, 0}, {}, {1, 1, 1}, {1, 1}, {0, 1}, {0, 0.4f}, false},
      {"flattened by zero scale", {0, 0, 0}, {}, {0, 1, 1}, {1, 1}, {}, {0, 0}, false},
  };
  for (const BoxCase& c : cases) {
    GameObject* o = world->CreateObject(c.what);
    o->transform().SetPosition(c.pos);
    o->transform().SetEulerAngles(c.euler);
    o->transform().SetLocalScale(c.scale);
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = c.size;
    box->offset = c.offset;
    EXPECT_EQ(box->OverlapPoint(c.point), c.inside) << c.what;
    world->Destroy(o);
  }
}

TEST_F(HitAreaTest, BoxUnderARotatedScaledParent) {
  // Parent turned 90° and stretched 2× along its x: the child's local x runs
  // along world y, twice as long.
  GameObject* parent = world->CreateObject("Parent");
  parent->transform().SetPosition({1, 1, 0});
  parent->transform().SetEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 1, 1});
  GameObject* child = world->CreateObject("Child", parent);
  child->transform().SetLocalPosition({1, 0, 0});  // world (1, 3)
  auto* box = child->AddComponent<BoxCollider2D>();
  box->size = {1, 1};
  EXPECT_TRUE(box->OverlapPoint({1, 3.9f}));
  EXPECT_FALSE(box->OverlapPoint({1, 4.1f}));
  EXPECT_TRUE(box->OverlapPoint({1.45f, 3}));
  EXPECT_FALSE(box->OverlapPoint({1.55f, 3}));
  EXPECT_NEAR(box->WorldCenter().x, 1, 1e-5);
  EXPECT_NEAR(box->WorldCenter().y, 3, 1e-5);
}

TEST_F(HitAreaTest, CircleStaysRoundUnderUnevenScale) {
  GameObject* o = world->CreateObject("Dial");
  o->transform().SetPosition({2, -3, 0});
  o->transform().SetEulerAngles({0, 0, 90});
  o->transform().SetLocalScale({2, 1, 1});
  auto* circle = o->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;
  circle->offset = {0.5f, 0};  // local x is world +y after the turn, scaled 2×: centre at (2, -2)
  EXPECT_FLOAT_EQ(circle->WorldRadius(), 1.0f);
  EXPECT_NEAR(circle->WorldCenter().y, -2, 1e-5);
  EXPECT_TRUE(circle->OverlapPoint({2.95f, -2}));  // the larger scale applies along both axes
  EXPECT_TRUE(circle->OverlapPoint({2, -1.05f}));
  EXPECT_FALSE(circle->OverlapPoint({2.72f, -1.28f}));  // outside the round edge, inside its square
}

TEST_F(HitAreaTest, QuerySeesOnlyEnabledAreasOfActiveObjects) {
  GameObject* a = Box("A", {0, 0, 0}, {2, 2});
  GameObject* b = Box("B", {0, 0, 0}, {2, 2});
  GameObject* parent = world->CreateObject("Parent");
  GameObject* c = Box("C", {0, 0, 0}, {2, 2}, parent);
  auto names = [] {
    std::vector<std::string> v;
    for (Collider2D* h : Physics2D::OverlapPointAll({0.5f, 0.5f})) v.push_back(h->name());
    return v;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(Physics2D::OverlapPointAll({5, 5}).empty());

  b->GetComponent<BoxCollider2D>()->SetEnabled(false);
  parent->SetActive(false);
  EXPECT_EQ(names(), (std::vector<std::string>{"A"}));

  parent->SetActive(true);
  world->Destroy(a);  // counts at once, before the memory goes
  EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
  b->GetComponent<BoxCollider2D>()->SetEnabled(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f})->gameObject(), c);
}

TEST_F(HitAreaTest, AreaCreatedInsideAnInactiveTreeJoinsWhenActivated) {
  GameObject* parent = world->CreateObject("Parent");
  parent->SetActive(false);
  Box("Late", {0, 0, 0}, {1, 1}, parent);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  parent->SetActive(true);
  ASSERT_NE(Physics2D::OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0})->name(), "Late");
}

}  // namespace
}  // namespace vt::testing
