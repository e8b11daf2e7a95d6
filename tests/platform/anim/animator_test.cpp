// Animators: triggers, clip timing against routines, property and step tracks,
// looping, the clip cache, events that destroy or re-trigger, bad clip data.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/anim/anim_clip.h"
#include "platform/anim/animator_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/light_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "support/temp_folder.h"
#include "support/trigger_recorder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// What the clip events called, kept outside the component: some calls destroy it.
struct Call {
  std::string what;  // "Mark:arg", "Count:3", "Ping", "Routine"
  uint64_t frame;
};
std::vector<Call> gCalls;

std::vector<std::string> CallNames() {
  std::vector<std::string> v;
  for (auto& c : gCalls) v.push_back(c.what);
  return v;
}

// Methods for clip events, plus the stand-ins a scene would bind.
class AnimEventRecorder : public Component {
 public:
  std::string fireOnUpdate;  // fires this trigger on the own animator in its next Update

  void Update() override {
    if (fireOnUpdate.empty()) return;
    std::string t = std::exchange(fireOnUpdate, "");
    GetComponent<Animator>()->SetTrigger(t);
  }
  void Mark(std::string arg) { Record("Mark:" + arg); }
  void Count(int n) { Record("Count:" + std::to_string(n)); }
  void Ping() { Record("Ping"); }
  void DestroySelf() {
    Record("DestroySelf");
    World::Get().Destroy(gameObject());
  }
  void Deactivate() {
    Record("Deactivate");
    gameObject()->SetActive(false);
  }
  void Fire(std::string trigger) {
    Record("Fire:" + trigger);
    GetComponent<Animator>()->SetTrigger(trigger);
  }
  Routine WaitThenRecord(float seconds) {
    co_await WaitSeconds{seconds};
    Record("Routine");
  }
  static void Record(std::string s) { gCalls.push_back({std::move(s), Time::frameCount()}); }

  static void Register(TypeBuilder<AnimEventRecorder>& t) {
    t.Method("Mark", &AnimEventRecorder::Mark)
        .Method("Count", &AnimEventRecorder::Count)
        .Method("Ping", &AnimEventRecorder::Ping)
        .Method("DestroySelf", &AnimEventRecorder::DestroySelf)
        .Method("Deactivate", &AnimEventRecorder::Deactivate)
        .Method("Fire", &AnimEventRecorder::Fire);
  }
};
VT_REGISTER_COMPONENT(AnimEventRecorder);

// A second receiver, to see which component an event reaches.
class AnimOtherReceiver : public Component {
 public:
  void Ping() { AnimEventRecorder::Record("Other.Ping"); }
  static void Register(TypeBuilder<AnimOtherReceiver>& t) { t.Method("Ping", &AnimOtherReceiver::Ping); }
};
VT_REGISTER_COMPONENT(AnimOtherReceiver);

struct AnimatorTest : ::testing::Test {
  World w;
  testing::TempFolder dir{"vantor-anim"};

  void SetUp() override {
    gCalls.clear();
    Resources::SetRoot(dir.string());  // this world's own: nothing to put back
  }
  void TearDown() override {
    w.observer = {};  // a hook may hold the test body's locals
  }

  void WriteClip(const std::string& path, const std::string& text) {
    fs::path f = dir / (path + ".json");
    fs::create_directories(f.parent_path());
    std::ofstream(f) << text;
  }

  // An object from template-style data; its Animator binds `triggers` ({trigger: clip}).
  GameObject* Make(const std::string& objectJson) {
    GameObject* o = SceneIO::BuildFromText(objectJson, "test object", nullptr, false);
    EXPECT_NE(o, nullptr);
    return o;
  }
  GameObject* MakeAnimated(const std::string& name, const json& triggers, const std::string& extra = "") {
    json list = json::array();
    for (auto it = triggers.begin(); it != triggers.end(); ++it) list.push_back({{"trigger", it.key()}, {"clip", *it}});
    return Make(R"({"name": ")" + name + R"(", "components": [{"type": "AnimEventRecorder"},
                   {"type": "Animator", "triggers": )" +
                list.dump() + extra + "}]}");
  }
};

Animator* AnimOf(GameObject* o) { return o->GetComponent<Animator>(); }

// ---------------------------------------------------------------- timing and events

constexpr const char* kOneSecond = R"({"length": 1.0, "events": [
    {"t": 0, "method": "Mark", "arg": "start"},
    {"t": 0.5, "method": "Count", "arg": 3},
    {"t": 1.0, "method": "Ping"}]})";

// The clip's events land on the frames where a routine waiting as long would
// resume, whether the trigger comes between frames or from a frame tick.
TEST_F(AnimatorTest, EventsFireOnTheFrameClipTimeReachesThem) {
  struct Case {
    const char* name;
    bool fromUpdate;
    float speed;
    uint64_t halfFrame, endFrame;  // counted from the frame that fired the trigger
  };
  const Case cases[] = {
      {"between frames", false, 1, 30, 60},
      {"from Update", true, 1, 30, 60},
      {"double speed", false, 2, 15, 30},
  };
  WriteClip("Anim/T/one", kOneSecond);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    GameObject* o = MakeAnimated("A", {{"go", "Anim/T/one"}}, ", \"speed\": " + std::to_string(c.speed));
    auto* rec = o->GetComponent<AnimEventRecorder>();
    w.Frame();
    uint64_t f0;
    if (c.fromUpdate) {
      rec->fireOnUpdate = "go";
      w.Frame();
      f0 = w.frameCount();
      rec->StartCoroutine(rec->WaitThenRecord(1.0f / c.speed));
    } else {
      f0 = w.frameCount();
      AnimOf(o)->SetTrigger("go");
      rec->StartCoroutine(rec->WaitThenRecord(1.0f / c.speed));
    }
    EXPECT_TRUE(AnimOf(o)->IsPlaying());
    EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/one");
    w.Step(1.5);

    // A trigger between frames is sampled first at t = deltaTime, in the next frame.
    uint64_t startFrame = c.fromUpdate ? f0 : f0 + 1;
    // Routines resume before animators advance, so within the frame the routine comes first.
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"Mark:start", "Count:3", "Routine", "Ping"}));
    EXPECT_EQ(gCalls[0].frame, startFrame);
    EXPECT_EQ(gCalls[1].frame, f0 + c.halfFrame);
    EXPECT_EQ(gCalls[3].frame, f0 + c.endFrame);
    EXPECT_EQ(gCalls[2].frame, gCalls[3].frame) << "end event and a routine's equal wait share a frame";
    EXPECT_FALSE(AnimOf(o)->IsPlaying());
    EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/one") << "the ended clip is still the current one";
    w.Destroy(o);
  }
}

TEST_F(AnimatorTest, SetTriggerRestartsTheClipThatIsPlaying) {
  WriteClip("Anim/T/one", kOneSecond);
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/one"}});
  AnimOf(o)->SetTrigger("go");
  w.Step(0.75);  // past the half-way event
  AnimOf(o)->SetTrigger("go");
  uint64_t f0 = w.frameCount();
  w.Step(1.2);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"Mark:start", "Count:3", "Mark:start", "Count:3", "Ping"}));
  EXPECT_EQ(gCalls[2].frame, f0 + 1);
  EXPECT_EQ(gCalls[4].frame, f0 + 60);
}

TEST_F(AnimatorTest, UnknownTriggerIsIgnoredButObserved) {
  WriteClip("Anim/T/one", kOneSecond);
  GameObject* o = MakeAnimated("Belt", {{"go", "Anim/T/one"}});
  std::vector<testing::TriggerEvent> fired;
  testing::RecordTriggers(w, fired);
  LogCapture log;
  AnimOf(o)->SetTrigger("go");
  w.Step(0.25);
  double before = AnimOf(o)->clipTime();
  AnimOf(o)->SetTrigger("nope");
  AnimOf(o)->SetTrigger("");
  w.Frame();
  EXPECT_EQ(testing::TriggersOn(fired, "Belt"), (std::vector<std::string>{"go", "nope", ""}));
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_TRUE(AnimOf(o)->IsPlaying());
  EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/one");
  EXPECT_GT(AnimOf(o)->clipTime(), before) << "the playing clip carries on";
  EXPECT_TRUE(log.lines().empty());
  w.Step(1.0);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Mark:start", "Count:3", "Ping"}));
}

TEST_F(AnimatorTest, SetTriggerIsCallableByNameAndFromClipEvents) {
  WriteClip("Anim/T/chain", R"({"length": 0.1, "events": [{"t": 0.1, "method": "SetTrigger", "arg": "second"}]})");
  WriteClip("Anim/T/second", R"({"length": 0.1, "events": [{"t": 0, "method": "Mark", "arg": "second"}]})");
  GameObject* o = MakeAnimated("A", {{"first", "Anim/T/chain"}, {"second", "Anim/T/second"}});
  ASSERT_TRUE(Registry::Call(*AnimOf(o), "SetTrigger", "first"));
  w.Step(0.5);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Mark:second"}));
  EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/second");
}

TEST_F(AnimatorTest, EventGoesToTheFirstComponentWithThatMethod) {
  WriteClip("Anim/T/ping", R"({"length": 0.1, "events": [{"t": 0, "method": "Ping"}, {"t": 0, "method": "Nope"}]})");
  GameObject* o = Make(R"({"name": "A", "components": [{"type": "AnimOtherReceiver"}, {"type": "AnimEventRecorder"},
      {"type": "Animator", "triggers": [{"trigger": "go", "clip": "Anim/T/ping"}]}]})");
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    AnimOf(o)->SetTrigger("go");
    w.Step(0.2);
  }
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Other.Ping", "Other.Ping", "Other.Ping"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1) << "a missing receiver is reported once per animator";
  EXPECT_TRUE(log.Contains("Nope"));
}

TEST_F(AnimatorTest, InactiveAnimatorIgnoresTriggers) {
  WriteClip("Anim/T/one", kOneSecond);
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/one"}});
  std::vector<testing::TriggerEvent> fired;
  testing::RecordTriggers(w, fired);
  o->SetActive(false);
  AnimOf(o)->SetTrigger("go");
  o->SetActive(true);
  w.Step(1.2);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_FALSE(AnimOf(o)->IsPlaying());
}

// ---------------------------------------------------------------- property tracks

TEST_F(AnimatorTest, LinearTracksHitKeysAndBlendBetween) {
  // Keys written out of order on purpose: they are sorted on load.
  WriteClip("Anim/T/move", R"({"length": 1.0, "tracks": [
      {"path": "Body", "property": "localPosition", "keys": [{"t": 1, "v": [2, 4]}, {"t": 0, "v": [0, 0]}]},
      {"path": "Body", "property": "scale", "keys": [{"t": 0, "v": 1}, {"t": 0.5, "v": 3}, {"t": 1, "v": 1}]},
      {"path": "Body", "property": "rotation", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 90}]},
      {"path": "Body", "property": "color", "keys": [{"t": 0, "v": [1, 0, 0, 1]}, {"t": 1, "v": "#0000FF00"}]},
      {"path": "Body", "property": "pixelateFade", "keys": [{"t": 0.5, "v": 0}, {"t": 1, "v": 1}]},
      {"path": "Body", "property": "saturation", "interp": "step", "keys": [{"t": 0, "v": 1}, {"t": 0.5, "v": 0}]},
      {"path": "", "property": "position", "keys": [{"t": 0, "v": [10, 0, 0]}, {"t": 1, "v": [20, 0, 0]}]},
      {"path": "Body/Light", "property": "Light2D.intensity", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 2}]},
      {"path": "Body", "property": "SpriteRenderer.sortingOrder", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 10}]}]})");
  GameObject* parent = w.CreateObject("Holder");
  parent->transform().SetLocalPosition({5, 5, 0});
  GameObject* o = SceneIO::BuildFromText(R"({"name": "A", "components": [
      {"type": "Animator", "triggers": [{"trigger": "go", "clip": "Anim/T/move"}]}],
      "children": [{"name": "Body", "position": [0, 0, 7], "components": [{"type": "SpriteRenderer"}],
                    "children": [{"name": "Light", "components": [{"type": "Light2D"}]}]}]})",
                                         "test", parent, false);
  ASSERT_NE(o, nullptr);
  GameObject* body = o->transform().Find("Body")->gameObject();
  auto* sr = body->GetComponent<SpriteRenderer>();
  auto* light = body->transform().Find("Light")->gameObject()->GetComponent<Light2D>();
  AnimOf(o)->SetTrigger("go");

  struct Expect {
    float t;
    Vec3 local, scale;
    float rotZ;
    Color color;
    float pixelate, saturation, worldX, intensity;
    int order;
  };
  const Expect rows[] = {
      {0.25f, {0.5f, 1, 7}, {2, 2, 2}, 22.5f, {0.75f, 0, 0.25f, 0.75f}, 0, 1, 12.5f, 0.5f, 3},
      {0.5f, {1, 2, 7}, {3, 3, 3}, 45, {0.5f, 0, 0.5f, 0.5f}, 0, 0, 15, 1, 5},
      {0.75f, {1.5f, 3, 7}, {2, 2, 2}, 67.5f, {0.25f, 0, 0.75f, 0.25f}, 0.5f, 0, 17.5f, 1.5f, 8},
      {1.0f, {2, 4, 7}, {1, 1, 1}, 90, {0, 0, 1, 0}, 1, 0, 20, 2, 10},
      {1.5f, {2, 4, 7}, {1, 1, 1}, 90, {0, 0, 1, 0}, 1, 0, 20, 2, 10},  // final values stay
  };
  float clock = 0;
  for (const Expect& e : rows) {
    SCOPED_TRACE(::testing::Message() << "t = " << e.t);
    w.Frame(e.t - clock);
    clock = e.t;
    Vec3 lp = body->transform().localPosition();
    EXPECT_NEAR(lp.x, e.local.x, 1e-4);
    EXPECT_NEAR(lp.y, e.local.y, 1e-4);
    EXPECT_NEAR(lp.z, e.local.z, 1e-4) << "a 2-value position leaves z alone";
    EXPECT_NEAR(body->transform().localScale().x, e.scale.x, 1e-4);
    EXPECT_NEAR(body->transform().localScale().z, e.scale.z, 1e-4);
    EXPECT_NEAR(body->transform().localEulerAngles().z, e.rotZ, 1e-3);
    EXPECT_NEAR(sr->color.r, e.color.r, 1e-4);
    EXPECT_NEAR(sr->color.b, e.color.b, 1e-4);
    EXPECT_NEAR(sr->color.a, e.color.a, 1e-4);
    EXPECT_NEAR(sr->material.pixelateFade, e.pixelate, 1e-4);
    EXPECT_NEAR(sr->material.saturation, e.saturation, 1e-4);
    EXPECT_NEAR(o->transform().position().x, e.worldX, 1e-4) << "position is the world position";
    EXPECT_NEAR(o->transform().localPosition().x, e.worldX - 5, 1e-4);
    EXPECT_NEAR(light->intensity, e.intensity, 1e-4);
    EXPECT_EQ(sr->sortingOrder, e.order) << "integer fields are rounded";
  }
  EXPECT_FALSE(AnimOf(o)->IsPlaying());
  // Once ended the clip no longer writes: later changes by code stay.
  sr->color.a = 0.3f;
  w.Frame();
  EXPECT_FLOAT_EQ(sr->color.a, 0.3f);
}

TEST_F(AnimatorTest, StepTracksSwitchAtTheirKeys) {
  WriteClip("Anim/T/blink", R"({"length": 1.0, "tracks": [
      {"path": "Eye", "property": "active", "keys": [{"t": 0, "v": false}, {"t": 0.5, "v": true}, {"t": 1, "v": false}]},
      {"path": "Face", "property": "sprite", "keys": [{"t": 0, "v": "Image/A"}, {"t": 0.5, "v": "Image/B"}]},
      {"path": "Face", "property": "SpriteRenderer.flipX", "keys": [{"t": 0, "v": false}, {"t": 0.75, "v": true}]},
      {"path": "Face", "property": "alpha", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]}]})");
  GameObject* o = Make(R"({"name": "A", "components": [
      {"type": "Animator", "triggers": [{"trigger": "blink", "clip": "Anim/T/blink"}]}],
      "children": [{"name": "Eye"}, {"name": "Face", "components": [{"type": "SpriteRenderer"}]}]})");
  GameObject* eye = o->transform().Find("Eye")->gameObject();
  auto* face = o->transform().Find("Face")->gameObject()->GetComponent<SpriteRenderer>();
  std::vector<std::string> activeTrace;
  w.observer.onActive = [&](GameObject* g, bool on) { activeTrace.push_back(g->name() + (on ? "+" : "-")); };
  AnimOf(o)->SetTrigger("blink");

  struct Row {
    float t;
    bool eyeOn;
    const char* sprite;
    bool flip;
    float alpha;
  };
  const Row rows[] = {{0.25f, false, "Image/A", false, 0.25f},
                      {0.49f, false, "Image/A", false, 0.49f},
                      {0.5f, true, "Image/B", false, 0.5f},
                      {0.8f, true, "Image/B", true, 0.8f},
                      {1.0f, false, "Image/B", true, 1.0f}};
  float clock = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "t = " << r.t);
    w.Frame(r.t - clock);
    clock = r.t;
    EXPECT_EQ(eye->activeSelf(), r.eyeOn);
    EXPECT_EQ(face->sprite, r.sprite);
    EXPECT_EQ(face->flipX, r.flip);
    EXPECT_NEAR(face->color.a, r.alpha, 1e-4);
  }
  EXPECT_EQ(activeTrace, (std::vector<std::string>{"Eye-", "Eye+", "Eye-"})) << "only changes reach the object";
}

// ---------------------------------------------------------------- looping

TEST_F(AnimatorTest, LoopingClipFiresItsEventsEachLoop) {
  WriteClip("Anim/T/loop", R"({"length": 0.5, "loop": true,
      "tracks": [{"property": "localPosition", "keys": [{"t": 0, "v": [0, 0]}, {"t": 0.5, "v": [5, 0]}]}],
      "events": [{"t": 0, "method": "Mark", "arg": "a"}, {"t": 0.25, "method": "Mark", "arg": "b"},
                 {"t": 0.5, "method": "Mark", "arg": "c"}]})");
  struct Case {
    const char* name;
    std::vector<float> frames;  // frame lengths after the trigger
    std::vector<std::string> calls;
    float x;  // local x at the end
  };
  const std::vector<std::string> twoLoops = {"Mark:a", "Mark:b", "Mark:c", "Mark:a", "Mark:b", "Mark:c", "Mark:a"};
  const Case cases[] = {
      {"60 Hz frames over 1 s", std::vector<float>(60, 1.0f / 60), twoLoops, 0},
      {"one long frame", {1.1f}, twoLoops, 1},
      {"frames of 0.2 s", {0.2f, 0.2f, 0.2f}, {"Mark:a", "Mark:b", "Mark:c", "Mark:a"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    GameObject* o = MakeAnimated("A", {{"go", "Anim/T/loop"}});
    AnimOf(o)->SetTrigger("go");
    for (float dt : c.frames) w.Frame(dt);
    EXPECT_EQ(CallNames(), c.calls);
    EXPECT_TRUE(AnimOf(o)->IsPlaying());
    EXPECT_NEAR(o->transform().localPosition().x, c.x, 1e-3);
    w.Destroy(o);
  }
}

TEST_F(AnimatorTest, DefaultClipStartsOnActivationAndTriggersOverrideIt) {
  WriteClip("Anim/T/idle", R"({"length": 0.5, "loop": true, "events": [{"t": 0, "method": "Mark", "arg": "idle"}]})");
  WriteClip("Anim/T/one", kOneSecond);
  const std::string extra = R"(, "defaultClip": "Anim/T/idle")";
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/one"}}, extra);
  EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/idle");
  w.Step(0.6);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Mark:idle", "Mark:idle"}));

  // Deactivating and reactivating starts over from the default clip.
  gCalls.clear();
  AnimOf(o)->SetTrigger("go");
  w.Step(0.2);
  o->SetActive(false);
  w.Step(0.5);
  o->SetActive(true);
  EXPECT_EQ(AnimOf(o)->currentClip(), "Anim/T/idle");
  EXPECT_EQ(AnimOf(o)->clipTime(), 0);

  // A trigger right after creation, before the start step, wins over the default.
  gCalls.clear();
  GameObject* fresh = MakeAnimated("B", {{"go", "Anim/T/one"}}, extra);
  AnimOf(fresh)->SetTrigger("go");
  w.Frame();
  EXPECT_EQ(AnimOf(fresh)->currentClip(), "Anim/T/one");

  // Made in code, with the default clip set after it woke: it starts on the start step.
  Animator* coded = w.CreateObject("C")->AddComponent<Animator>();
  coded->defaultClip = "Anim/T/idle";
  EXPECT_FALSE(coded->IsPlaying());
  w.Frame();
  EXPECT_EQ(coded->currentClip(), "Anim/T/idle");
  EXPECT_TRUE(coded->IsPlaying());
}

// ---------------------------------------------------------------- cache and bad data

TEST_F(AnimatorTest, EachClipPathIsReadOncePerWorld) {
  WriteClip("Anim/T/one", kOneSecond);
  WriteClip("Anim/T/loop", R"({"length": 0.5, "loop": true})");
  std::vector<GameObject*> objs;
  for (int i = 0; i < 3; ++i)
    objs.push_back(MakeAnimated("A" + std::to_string(i), {{"go", "Anim/T/one"}, {"spin", "Anim/T/loop"}}));
  EXPECT_EQ(AnimClip::LoadCount("Anim/T/one"), 0) << "clips load on first use";
  for (int round = 0; round < 2; ++round)
    for (GameObject* o : objs) {
      AnimOf(o)->SetTrigger("go");
      AnimOf(o)->SetTrigger("spin");
      w.Frame();
    }
  EXPECT_EQ(AnimClip::LoadCount("Anim/T/one"), 1);
  EXPECT_EQ(AnimClip::LoadCount("Anim/T/loop"), 1);
  EXPECT_EQ(AnimClip::Load("Anim/T/one").get(), AnimClip::Load("Anim/T/one").get());

  // The cache belongs to the world: a new one reads again (a rewritten file is seen).
  WriteClip("Anim/T/one", R"({"length": 2.0})");
  World next;
  Resources::SetRoot(dir.string());  // a new world starts at the default root
  EXPECT_EQ(AnimClip::LoadCount("Anim/T/one"), 0);
  ASSERT_NE(AnimClip::Load("Anim/T/one"), nullptr);
  EXPECT_FLOAT_EQ(AnimClip::Load("Anim/T/one")->length, 2.0f);
}

TEST_F(AnimatorTest, MissingClipWarnsOnceAndChangesNothing) {
  WriteClip("Anim/T/one", kOneSecond);
  GameObject* a = MakeAnimated("A", {{"go", "Anim/T/one"}, {"bad", "Anim/T/Nothing"}});
  GameObject* b = MakeAnimated("B", {{"bad", "Anim/T/Nothing"}});
  AnimOf(a)->SetTrigger("go");
  w.Step(0.1);
  LogCapture log;
  AnimOf(a)->SetTrigger("bad");
  AnimOf(a)->SetTrigger("bad");
  AnimOf(b)->SetTrigger("bad");
  AnimOf(b)->Play("Anim/T/Nothing");
  w.Step(0.1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(log.Contains("Anim/T/Nothing"));
  EXPECT_EQ(AnimClip::LoadCount("Anim/T/Nothing"), 1);
  EXPECT_EQ(AnimOf(a)->currentClip(), "Anim/T/one") << "the running clip goes on";
  EXPECT_TRUE(AnimOf(a)->IsPlaying());
  EXPECT_FALSE(AnimOf(b)->IsPlaying());
}

TEST_F(AnimatorTest, MalformedClipsAreRefusedWithOneErrorNamingTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"length": 1, "tracks": [)", "not valid JSON"},
      {R"({"length": 1, "tracks": [{"property": "wobble", "keys": [{"t": 0, "v": 1}]}]})", "unknown property 'wobble'"},
      {R"({"length": 1, "tracks": [{"property": "scale", "keys": []}]})", "tracks[0]: needs a non-empty"},
      {R"({"length": 1, "tracks": [{"property": "position", "keys": [{"t": 0, "v": 1}]}]})", "tracks[0].keys[0].v"},
      {R"({"length": 1, "tracks": [{"property": "scale", "keys": [{"t": 0, "v": 1}, {"t": 1, "v": [1, 2]}]}]})",
       "tracks[0].keys[1].v: every key"},
      {R"({"length": 1, "tracks": [{"property": "active", "keys": [{"t": 0, "v": 1}]}]})", "expected true or false"},
      {R"({"length": 1, "tracks": [{"property": "alpha", "interp": "cubic", "keys": [{"t": 0, "v": 1}]}]})",
       "tracks[0].interp"},
      {R"({"length": 1, "events": [{"t": 2, "method": "Ping"}]})", "past the clip's length"},
      {R"({"length": 1, "events": [{"t": 0.5}]})", "events[0]: needs a \"method\""},
      {R"({"length": 0, "loop": true})", "looping clip needs a length"},
      {R"({"length": 1, "lenght": 2})", "unknown key 'lenght'"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = "Anim/Bad/c" + std::to_string(i++);
    WriteClip(path, c.text);
    GameObject* o = MakeAnimated("A", {{"go", path}});
    LogCapture log;
    AnimOf(o)->SetTrigger("go");
    AnimOf(o)->SetTrigger("go");
    w.Frame();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(c.message), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find(path), std::string::npos) << log.lines()[0].text;
    EXPECT_FALSE(AnimOf(o)->IsPlaying());
    w.Destroy(o);
  }
}

TEST_F(AnimatorTest, TrackWithoutItsTargetWarnsOnceAndTheRestPlays) {
  WriteClip("Anim/T/partial", R"({"length": 0.5, "loop": true, "tracks": [
      {"path": "Gone", "property": "alpha", "keys": [{"t": 0, "v": 0}]},
      {"path": "", "property": "alpha", "keys": [{"t": 0, "v": 0}]},
      {"path": "", "property": "localPosition", "keys": [{"t": 0, "v": [3, 3]}]}]})");
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/partial"}});
  LogCapture log;
  AnimOf(o)->SetTrigger("go");
  w.Step(1.2);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2) << "one per broken track, not per frame";
  EXPECT_TRUE(log.Contains("Gone"));
  EXPECT_TRUE(log.Contains("SpriteRenderer"));
  EXPECT_NEAR(o->transform().localPosition().x, 3, 1e-5);
}

// ---------------------------------------------------------------- events that change the world

TEST_F(AnimatorTest, EventThatDestroysTheObjectEndsTheClipSilently) {
  WriteClip("Anim/T/die", R"({"length": 1.0, "loop": true,
      "tracks": [{"path": "Body", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [1, 1]}]}],
      "events": [{"t": 0.5, "method": "DestroySelf"}, {"t": 0.5, "method": "Ping"}, {"t": 0.8, "method": "Ping"}]})");
  auto make = [&](const std::string& name) {
    return Make(R"({"name": ")" + name + R"(", "components": [{"type": "AnimEventRecorder"},
        {"type": "Animator", "triggers": [{"trigger": "go", "clip": "Anim/T/die"}]}],
        "children": [{"name": "Body"}]})");
  };
  // Neighbours in the animator list on both sides of the one under test.
  GameObject* before = make("Before");
  GameObject* o = make("A");
  GameObject* after = make("After");
  Ref<GameObject> ref(o);
  LogCapture log;
  for (GameObject* g : {before, o, after}) AnimOf(g)->SetTrigger("go");
  w.Step(2.0);
  EXPECT_FALSE(ref);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"DestroySelf", "DestroySelf", "DestroySelf"}))
      << "nothing after the destroying call, on any of the three";
  for (auto& l : log.lines()) ADD_FAILURE() << l.text;
  EXPECT_EQ(w.Service<AnimatorSystem>().animatorCount(), 0u);
}

TEST_F(AnimatorTest, EventThatRetriggersEndsTheOldPassAndTheNewClipStartsNextFrame) {
  WriteClip("Anim/T/first", R"({"length": 1.0, "events": [
      {"t": 0.5, "method": "Fire", "arg": "second"}, {"t": 0.5, "method": "Mark", "arg": "late"},
      {"t": 0.9, "method": "Mark", "arg": "later"}]})");
  WriteClip("Anim/T/second", R"({"length": 0.2, "events": [
      {"t": 0, "method": "Mark", "arg": "s0"}, {"t": 0.2, "method": "Fire", "arg": "first"}]})");
  GameObject* o = MakeAnimated("A", {{"first", "Anim/T/first"}, {"second", "Anim/T/second"}});
  AnimOf(o)->SetTrigger("first");
  w.Step(1.0);
  ASSERT_GE(gCalls.size(), 3u);
  EXPECT_EQ(CallNames()[0], "Fire:second");
  EXPECT_EQ(CallNames()[1], "Mark:s0");
  EXPECT_EQ(gCalls[1].frame, gCalls[0].frame + 1);
  EXPECT_EQ(CallNames()[2], "Fire:first");
  for (auto& c : gCalls) EXPECT_TRUE(c.what != "Mark:late" && c.what != "Mark:later") << c.what;
}

TEST_F(AnimatorTest, EventThatDeactivatesStopsTheRestOfTheFrame) {
  WriteClip("Anim/T/off", R"({"length": 1.0, "events": [
      {"t": 0.1, "method": "Deactivate"}, {"t": 0.1, "method": "Ping"}]})");
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/off"}});
  AnimOf(o)->SetTrigger("go");
  w.Step(0.5);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Deactivate"}));
  o->SetActive(true);  // no default clip: it comes back stopped
  w.Step(1.0);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Deactivate"}));
  EXPECT_FALSE(AnimOf(o)->IsPlaying());
}

TEST_F(AnimatorTest, ClipEventCreatingAnAnimatorStartsItNextFrame) {
  WriteClip("Anim/T/spawn", R"({"length": 0.5, "events": [{"t": 0.1, "method": "Fire", "arg": "spawn"}]})");
  WriteClip("Anim/T/idle", R"({"length": 0.5, "events": [{"t": 0, "method": "Mark", "arg": "child"}]})");
  WriteClip("Prefabs/Kid", R"({"name": "Kid", "components": [{"type": "AnimEventRecorder"},
      {"type": "Animator", "defaultClip": "Anim/T/idle"}]})");
  GameObject* o = MakeAnimated("A", {{"go", "Anim/T/spawn"}});
  // The clip's event fires "spawn" (unknown here); the hook creates the kid mid-phase.
  w.observer.onTrigger = [&](Component&, const std::string& t) {
    if (t == "spawn") Instantiate("Prefabs/Kid");
  };
  AnimOf(o)->SetTrigger("go");
  w.Step(0.2);
  ASSERT_FALSE(gCalls.empty());
  uint64_t fired = gCalls[0].frame;
  w.Step(0.1);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"Fire:spawn", "Mark:child"}));
  EXPECT_EQ(gCalls[1].frame, fired + 1);
}

}  // namespace
}  // namespace vt
