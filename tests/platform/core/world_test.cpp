// The frame rules components rely on: lifecycle order, routine timing,
// scheduled calls, destroy semantics.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {
namespace {

// Records what the world calls, and offers routines and methods to call by name.
class Probe : public Component {
 public:
  std::vector<std::string> calls;
  int hits = 0;
  std::vector<uint64_t> stepFrames;  // frame of each routine step

  void Awake() override { calls.push_back("Awake"); }
  void OnEnable() override { calls.push_back("OnEnable"); }
  void Start() override { calls.push_back("Start"); }
  void Update() override { calls.push_back("Update"); }
  void LateUpdate() override { calls.push_back("LateUpdate"); }
  void OnDisable() override { calls.push_back("OnDisable"); }
  void OnDestroy() override { calls.push_back("OnDestroy"); }

  void Hit() { ++hits; }

  Routine WaitThenHit(float seconds) {
    stepFrames.push_back(Time::frameCount());
    co_await WaitSeconds{seconds};
    stepFrames.push_back(Time::frameCount());
    ++hits;
  }

  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      stepFrames.push_back(Time::frameCount());
      co_await NextFrame{};
    }
  }

  Routine Child() {
    stepFrames.push_back(Time::frameCount());
    co_await WaitSeconds{0.1f};
    stepFrames.push_back(Time::frameCount());
  }
  Routine Parent() {
    co_await Child();
    ++hits;
    co_await Child();
    ++hits;
  }

  static inline int selfDestroySteps = 0;
  Routine DestroySelfMidway() {
    co_await NextFrame{};
    World::Get().Destroy(gameObject());
    ++selfDestroySteps;  // runs on to the next suspension: memory lives until the frame ends
    ++hits;
    co_await NextFrame{};
    ++selfDestroySteps;  // never reached
  }

  static void Register(TypeBuilder<Probe>& t) {
    t.Field("hits", &Probe::hits).Method("Hit", &Probe::Hit);
  }
};
VT_REGISTER_COMPONENT(Probe);

struct WorldTest : ::testing::Test {
  World world;
  Probe* MakeProbe(const std::string& name = "P", GameObject* parent = nullptr) {
    return world.CreateObject(name, parent)->AddComponent<Probe>();
  }
};

TEST_F(WorldTest, LifecycleOrderAndStartBeforeFirstUpdate) {
  Probe* p = MakeProbe();
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable"}));
  world.Frame();
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
}

TEST_F(WorldTest, InactiveObjectWakesOnlyWhenActivated) {
  GameObject* parent = world.CreateObject("Parent");
  parent->SetActive(false);
  Probe* p = MakeProbe("Child", parent);
  EXPECT_TRUE(p->calls.empty());
  world.Frame();
  EXPECT_TRUE(p->calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(p->calls.back(), "OnDisable");
}

TEST_F(WorldTest, RoutineFirstStepRunsInsideStartCall) {
  Probe* p = MakeProbe();
  p->StartCoroutine(p->WaitThenHit(1.0f));
  ASSERT_EQ(p->stepFrames.size(), 1u);
  EXPECT_EQ(p->stepFrames[0], 0u);  // before any frame
}

// A wait of t resumes on the first frame at which t seconds have passed;
// t <= 0 resumes on the next frame.
TEST_F(WorldTest, WaitResumesOnFirstFramePastItsTime) {
  struct Case {
    float wait;
    uint64_t frame;
  };
  for (Case c : {Case{0.75f, 45}, Case{0.0f, 1}, Case{-1.0f, 1}, Case{0.01f, 1}, Case{1.18f, 71}, Case{0.5f, 30}}) {
    World w;
    Probe* p = w.CreateObject("P")->AddComponent<Probe>();
    p->StartCoroutine(p->WaitThenHit(c.wait));
    w.Step(3);
    ASSERT_EQ(p->stepFrames.size(), 2u) << c.wait;
    EXPECT_EQ(p->stepFrames[1], c.frame) << "wait " << c.wait;
  }
}

TEST_F(WorldTest, RoutineStartedMidFrameWaitsFromThatTime) {
  world.Step(0.5);  // frame 30
  Probe* p = MakeProbe();
  p->StartCoroutine(p->WaitThenHit(0.25f));
  world.Step(1);
  ASSERT_EQ(p->stepFrames.size(), 2u);
  EXPECT_EQ(p->stepFrames[1], 45u);
}

TEST_F(WorldTest, OneFrameWaitsStepEveryFrame) {
  Probe* p = MakeProbe();
  p->StartCoroutine(p->Frames(4));
  world.Step(1);
  EXPECT_EQ(p->stepFrames, (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST_F(WorldTest, NestedRoutinesRunInOrder) {
  Probe* p = MakeProbe();
  p->StartCoroutine(p->Parent());
  world.Step(1);
  EXPECT_EQ(p->hits, 2);
  EXPECT_EQ(p->stepFrames, (std::vector<uint64_t>{0, 6, 6, 12}));
}

TEST_F(WorldTest, StoppingRoutinesLeavesScheduledCallsAlone) {
  Probe* p = MakeProbe();
  p->StartCoroutine(p->WaitThenHit(0.5f));
  p->Invoke("Hit", 0.5f);
  p->StopAllCoroutines();
  world.Step(1);
  EXPECT_EQ(p->hits, 1);  // the scheduled call only
}

TEST_F(WorldTest, DeactivatingEndsRoutines) {
  Probe* p = MakeProbe();
  p->StartCoroutine(p->WaitThenHit(0.5f));
  p->gameObject()->SetActive(false);
  p->gameObject()->SetActive(true);
  world.Step(1);
  EXPECT_EQ(p->hits, 0);
}

TEST_F(WorldTest, ScheduledCallsCancelByNameAndRepeat) {
  Probe* p = MakeProbe();
  p->Invoke("Hit", 0.2f);
  EXPECT_TRUE(p->IsInvoking("Hit"));
  p->CancelInvoke("Hit");
  EXPECT_FALSE(p->IsInvoking("Hit"));
  world.Step(1);
  EXPECT_EQ(p->hits, 0);

  p->InvokeRepeating("Hit", 0.1f, 0.25f);  // 0.1, 0.35, 0.6, 0.85
  world.Step(1);
  EXPECT_EQ(p->hits, 4);
}

TEST_F(WorldTest, UnknownScheduledMethodLogsOnce) {
  LogCapture log;
  Probe* p = MakeProbe();
  p->Invoke("Nope", 0);
  world.Step(0.5);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Nope"));
}

TEST_F(WorldTest, DestroyEmptiesRefsAtOnceAndFreesAtFrameEnd) {
  Probe* p = MakeProbe("Parent");
  Probe* child = MakeProbe("Child", p->gameObject());
  Ref<GameObject> obj(p->gameObject());
  Ref<Probe> childRef(child);
  p->Invoke("Hit", 0.1f);
  p->StartCoroutine(p->WaitThenHit(0.1f));

  world.Destroy(p->gameObject());
  EXPECT_FALSE(obj);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(world.Find("Parent"), nullptr);
  // Not freed yet: still safe to read inside this frame.
  EXPECT_EQ(child->calls.back(), "OnDestroy");
  world.Step(1);
  EXPECT_EQ(world.root()->children().size(), 0u);
}

TEST_F(WorldTest, RoutineThatDestroysItsObjectEndsThere) {
  Probe* p = MakeProbe();
  Probe::selfDestroySteps = 0;
  p->StartCoroutine(p->DestroySelfMidway());
  world.Step(0.5);
  EXPECT_EQ(Probe::selfDestroySteps, 1);
  EXPECT_EQ(world.RunningRoutines(), 0u);
  EXPECT_TRUE(world.root()->children().empty());
}

TEST_F(WorldTest, CreatedObjectsAreFoundByPath) {
  GameObject* belt = world.CreateObject("Belt");
  world.CreateObject("Left", belt);
  ASSERT_NE(world.Find("Belt/Left"), nullptr);
  EXPECT_EQ(world.Find("Belt/Left")->Path(), "Belt/Left");
  EXPECT_EQ(world.Find("Belt/Right"), nullptr);
}

TEST_F(WorldTest, RegistryCallsMethodsByName) {
  Probe* p = MakeProbe();
  EXPECT_TRUE(Registry::Call(*p, "Hit"));
  EXPECT_EQ(p->hits, 1);
  LogCapture log;
  EXPECT_FALSE(Registry::Call(*p, "Missing"));
  EXPECT_TRUE(log.Contains("Missing"));
}

}  // namespace
}  // namespace vt
