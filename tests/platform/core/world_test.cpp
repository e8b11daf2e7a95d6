// The frame rules components rely on: lifecycle order, the order of the
// frame's phases, fixed steps, routine timing, scheduled calls, destroy
// semantics, handles and their reused slots, and two worlds in one process.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"
#include "platform/resources/resources.h"
#include "platform/time/random.h"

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

  int* alsoCount = nullptr;  // outlives the probe: counts hits after it is freed

  void Hit() {
    ++hits;
    if (alsoCount) ++*alsoCount;
  }

  Routine WaitThenHit(float seconds) {
    stepFrames.push_back(Time::frameCount());
    co_await WaitSeconds{seconds};
    stepFrames.push_back(Time::frameCount());
    ++hits;
    if (alsoCount) ++*alsoCount;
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

  static void Register(TypeBuilder<Probe>& t) { t.Field("hits", &Probe::hits).Method("Hit", &Probe::Hit); }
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
  Probe* kept = MakeProbe("Kept");  // the same call and routine, not destroyed
  Ref<GameObject> obj(p->gameObject());
  Ref<Probe> childRef(child);
  int destroyedRan = 0, keptRan = 0;
  p->alsoCount = &destroyedRan;
  kept->alsoCount = &keptRan;
  for (Probe* q : {p, kept}) {
    q->Invoke("Hit", 0.1f);
    q->StartCoroutine(q->WaitThenHit(0.1f));
  }

  world.Destroy(p->gameObject());
  EXPECT_FALSE(obj);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(world.Find("Parent"), nullptr);
  // Not freed yet: still safe to read inside this frame.
  EXPECT_EQ(child->calls.back(), "OnDestroy");
  world.Step(1);
  EXPECT_EQ(world.root()->children().size(), 1u);
  EXPECT_EQ(destroyedRan, 0) << "neither the scheduled call nor the routine of a destroyed object runs";
  EXPECT_EQ(keptRan, 2) << "the living probe's call and routine both ran";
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

// ---------------------------------------------------------------- the frame's phases

// Writes what the world calls on it, in order, into a log the test owns.
class PhaseProbe : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::vector<std::string>* freedLog = nullptr;  // told when the memory goes
  bool* freed = nullptr;
  ~PhaseProbe() override {
    if (freed) *freed = true;
    if (freedLog) freedLog->push_back("freed");
  }
  void Put(const char* what) {
    if (log) log->push_back(what);
  }
  void Start() override { Put("start"); }
  void FixedUpdate() override { Put("fixed"); }
  void Update() override { Put("update"); }
  void LateUpdate() override { Put("late"); }
  void Mark() { Put("scheduled"); }
  Routine EveryFrame() {
    for (;;) {
      co_await NextFrame{};
      Put("routine");
    }
  }
  static void Register(TypeBuilder<PhaseProbe>& t) { t.Method("Mark", &PhaseProbe::Mark); }
};
VT_REGISTER_COMPONENT(PhaseProbe);

TEST_F(WorldTest, FramePhasesRunInTheirOrder) {
  std::vector<std::string> log;
  world.fixedDeltaTime = 1.0f / 60.0f;  // one fixed tick a frame
  for (auto [phase, name] : {std::pair{FramePhase::Render, "render"}, std::pair{FramePhase::Animators, "animators"},
                             std::pair{FramePhase::Tweens, "tweens"}, std::pair{FramePhase::Input, "input"}})
    world.AddPhase(phase, [&log, name = name](float) { log.push_back(name); });
  PhaseProbe* p = world.CreateObject("P")->AddComponent<PhaseProbe>();
  p->log = &log;
  p->StartCoroutine(p->EveryFrame());
  p->InvokeRepeating("Mark", 0, 0.001f);
  // Destroyed during this frame's ticks, freed at the frame's end, before the picture.
  PhaseProbe* doomed = world.CreateObject("Doomed")->AddComponent<PhaseProbe>();
  bool freed = false;
  doomed->freed = &freed;

  world.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"input", "start", "fixed", "update", "routine", "scheduled", "tweens",
                                           "animators", "late", "render"}))
      << "a component's start step comes first in its first tick";
  log.clear();
  world.AddPhase(FramePhase::Tweens, [&](float) { world.Destroy(doomed->gameObject()); });
  world.AddPhase(FramePhase::Render, [&](float) { log.push_back(freed ? "render: freed" : "render: not freed"); });
  doomed->freedLog = &log;
  world.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"input", "fixed", "update", "routine", "scheduled", "tweens", "animators",
                                           "late", "freed", "render", "render: freed"}));
}

// Fixed ticks: platform time piles up frame by frame and is paid out in whole
// fixed steps before the frame ticks; what is left carries to the next frame.
class FixedCounter : public Component {
 public:
  int ticks = 0;
  void FixedUpdate() override { ++ticks; }
  static void Register(TypeBuilder<FixedCounter>&) {}
};
VT_REGISTER_COMPONENT(FixedCounter);

TEST(WorldFixedStep, TimeAccumulatesIntoWholeFixedSteps) {
  struct Case {
    float fixed, dt;
    std::vector<int> perFrame;
  };
  const Case cases[] = {
      {0.02f, 1.0f / 60, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},  // 5 steps in 6 frames, every 0.1 s
      {0.02f, 0.05f, {2, 3, 2, 3}},                              // the half step left over carries
      {0.1f, 1.0f / 60, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {1.0f / 60, 1.0f / 60, {1, 1, 1, 1}},  // equal steps tick every frame despite rounding
      {0.02f, 0.1f, {5, 5}},                 // a long frame pays out several steps
  };
  for (const Case& c : cases) {
    World w;
    w.fixedDeltaTime = c.fixed;
    FixedCounter* f = w.CreateObject("F")->AddComponent<FixedCounter>();
    std::vector<int> got;
    for (size_t i = 0; i < c.perFrame.size(); ++i) {
      int before = f->ticks;
      w.Frame(c.dt);
      got.push_back(f->ticks - before);
    }
    EXPECT_EQ(got, c.perFrame) << "fixed " << c.fixed << ", frame " << c.dt;
  }
}

// ---------------------------------------------------------------- handles

// Freed slots are handed back last in, first out, so the next things made sit
// exactly where the destroyed ones were: old handles must still test as empty,
// and the old owner's calls must not reach the new one.
TEST_F(WorldTest, OldRefMeetsItsReusedSlot) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Probe* old = MakeProbe("Old");
    Ref<GameObject> oldObject(old->gameObject());
    Ref<Probe> oldProbe(old);
    Ref<Component> oldComponent(old);
    old->Invoke("Hit", 0.05f);
    old->StartCoroutine(old->WaitThenHit(0.05f));
    world.Destroy(old->gameObject());
    world.Frame();

    Probe* fresh = MakeProbe("Fresh");
    Ref<GameObject> freshObject(fresh->gameObject());
    Ref<Probe> freshProbe(fresh);
    ASSERT_EQ(freshObject.rawIndex(), oldObject.rawIndex()) << "the object's slot was expected to be reused";
    ASSERT_EQ(freshProbe.rawIndex(), oldProbe.rawIndex()) << "the component's slot was expected to be reused";
    EXPECT_FALSE(oldObject);
    EXPECT_FALSE(oldProbe);
    EXPECT_FALSE(oldComponent);
    EXPECT_FALSE(oldProbe.As<Probe>());
    EXPECT_FALSE(oldObject == freshObject);
    EXPECT_EQ(freshObject.get(), fresh->gameObject());
    EXPECT_EQ(freshProbe.get(), fresh);
    EXPECT_FALSE(world.IsScheduled(fresh, "Hit"));
    world.Step(0.5);
    EXPECT_EQ(fresh->hits, 0) << "the old owner's call and routine never reach the slot's new owner";
    world.Destroy(fresh->gameObject());
    world.Frame();
  }
}

// ---------------------------------------------------------------- two worlds

TEST(TwoWorlds, AHandleFromAnEndedWorldNeverResolvesInALaterOne) {
  Ref<GameObject> stale;
  {
    World first;
    stale = Ref<GameObject>(first.CreateObject("Thing"));
  }
  World second;
  GameObject* other = second.CreateObject("Other");
  ASSERT_EQ(Ref<GameObject>(other).rawIndex(), stale.rawIndex());
  ASSERT_EQ(Ref<GameObject>(other).rawGen(), stale.rawGen()) << "the same slot and generation in a fresh table";
  EXPECT_FALSE(stale);
  EXPECT_EQ(stale.get(), nullptr);
}

// A world made while another lives (a test, an editor) shares nothing with it:
// handles, observer, pointer switches, content folder, main camera, audio.
TEST(TwoWorlds, NeitherSeesTheOther) {
  World a;
  GameObject* thingA = a.CreateObject("Thing");
  Camera* camA = a.CreateObject("Camera")->AddComponent<Camera>();
  Ref<GameObject> refA(thingA);
  std::vector<std::string> seenA;
  a.observer.onRename = [&](GameObject* o, const std::string& n) { seenA.push_back("rename " + o->name() + " " + n); };
  a.observer.onDestroy = [&](GameObject* o) { seenA.push_back("destroy " + o->name()); };
  a.observer.onLog = [&](LogLevel, const std::string& t) { seenA.push_back("log " + t); };
  Resources::SetRoot("/tmp/vantor-world-a");
  PointerInput& inputA = PointerInput::Get();
  inputA.sceneEnabled = false;
  audio::Mixer* mixerA = &AudioSystem::Get().mixer();
  {
    World b;
    std::vector<std::string> seenB;
    b.observer.onLog = [&](LogLevel, const std::string& t) { seenB.push_back("log " + t); };
    EXPECT_FALSE(refA) << "a handle of the other world is empty here";
    EXPECT_EQ(Camera::main.get(), nullptr) << "the other world's camera is not this one's";
    GameObject* thingB = b.CreateObject("Thing");
    Ref<GameObject> refB(thingB);
    EXPECT_EQ(refB.rawIndex(), refA.rawIndex()) << "the same slot number, in another table";
    EXPECT_FALSE(refB == refA);
    thingB->SetName("Renamed");
    Log::Info("in b");
    b.Destroy(thingB);
    EXPECT_EQ(seenB, (std::vector<std::string>{"log in b"}));
    EXPECT_NE(Resources::Root(), "/tmp/vantor-world-a");
    Resources::SetRoot("/tmp/vantor-world-b");
    PointerInput& inputB = PointerInput::Get();
    EXPECT_NE(&inputB, &inputA);
    EXPECT_TRUE(inputB.sceneEnabled);
    inputB.uiEnabled = false;
    EXPECT_NE(&AudioSystem::Get().mixer(), mixerA);
    Camera* camB = b.CreateObject("Camera")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main.get(), camB);
  }
  EXPECT_TRUE(seenA.empty()) << seenA.size() << " events of the other world";
  EXPECT_EQ(refA.get(), thingA);
  EXPECT_EQ(Camera::main.get(), camA);
  EXPECT_EQ(Resources::Root(), "/tmp/vantor-world-a");
  EXPECT_EQ(&PointerInput::Get(), &inputA);
  EXPECT_TRUE(inputA.uiEnabled);
  EXPECT_FALSE(inputA.sceneEnabled);
  EXPECT_EQ(&AudioSystem::Get().mixer(), mixerA);
  thingA->SetName("Mine");
  Log::Info("in a");
  EXPECT_EQ(seenA, (std::vector<std::string>{"rename Thing Mine", "log in a"}));
  a.observer = {};  // the recorder ends before the world
}

// Draws in one world leave the other's stream where it was: a seeded run stays
// the same whatever another world does meanwhile.
TEST(TwoWorlds, ChanceStreamsAreApart) {
  std::vector<int> alone;
  {
    World w;
    Random::InitState(7);
    for (int i = 0; i < 4; ++i) alone.push_back(Random::Range(0, 1000000));
  }
  World a;
  Random::InitState(7);
  std::vector<int> mixed{Random::Range(0, 1000000), Random::Range(0, 1000000)};
  {
    World b;
    Random::InitState(7);
    for (int i = 0; i < 10; ++i) Random::Range(0, 1000000);
  }
  mixed.push_back(Random::Range(0, 1000000));
  mixed.push_back(Random::Range(0, 1000000));
  EXPECT_EQ(mixed, alone);
}

}  // namespace
}  // namespace vt
