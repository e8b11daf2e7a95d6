// A scripted press must be one a user could make: on an object that is shown
// and that the pointer routing would hand the press to. An interface fixture:
// a free button, a button under a cover, a closed panel's button, a label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/script_runner.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_test_support.h"

namespace vt {
namespace {

using uitest::Place;

std::vector<std::string> gPresses;  // "object" for each press a probe took

class RunnerPressProbe : public Component {
 public:
  void OnPointerDown(const PointerEventData&) override { gPresses.push_back(gameObject()->Path()); }
  static void Register(TypeBuilder<RunnerPressProbe>&) {}
};
VT_REGISTER_COMPONENT(RunnerPressProbe);

class RunnerPressTest : public uitest::UIFixture {
 protected:
  RunnerPressTest() {
    gPresses.clear();
    // A drag measures its offset in world units through the main camera.
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 9.6f;
    GameObject* free = Control("Free", canvas, {.pos = {0, 600}, .size = {300, 150}});
    Element("Label", free, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->AddComponent<Text>()->text =
        "Go";
    Control("Under", canvas, {.pos = {0, 0}, .size = {300, 150}});
    Panel("Cover", canvas, {.pos = {0, 0}, .size = {600, 400}})->AddComponent<RunnerPressProbe>();
    GameObject* closed = Panel("Closed", canvas, {.pos = {0, -600}, .size = {600, 400}});
    Control("Ok", closed, {.size = {300, 150}});
    closed->SetActive(false);
  }
  ~RunnerPressTest() override { gPresses.clear(); }

  // A button that records the presses it takes.
  GameObject* Control(const std::string& name, GameObject* parent, const Place& p) {
    GameObject* o = Panel(name, parent, p);
    o->AddComponent<Button>();
    o->AddComponent<RunnerPressProbe>();
    return o;
  }

  ScriptRunner runner;
};

TEST_F(RunnerPressTest, APressThatReachesItsObjectRuns) {
  const char* cases[] = {"tap Canvas/Free", "press Canvas/Free", "drag Canvas/Free 0.1 0 0.1",
                         // A label is part of its button: the button takes the press.
                         "tap Canvas/Free/Label"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    gPresses.clear();
    EXPECT_EQ(runner.Run(std::string(line) + "\nrelease\n"), 0) << runner.error();
    EXPECT_EQ(gPresses, std::vector<std::string>{"Canvas/Free"});
  }
}

TEST_F(RunnerPressTest, APressOnAnInactiveOrCoveredObjectStopsTheScriptNamingWhatItReached) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"tap Canvas/Closed/Ok\n", "line 1: 'Canvas/Closed/Ok' is inactive: a press cannot reach it"},
      {"frames 1\npress Canvas/Closed/Ok\n", "line 2: 'Canvas/Closed/Ok' is inactive: a press cannot reach it"},
      {"drag Canvas/Closed/Ok 1 0 0.2\n", "line 1: 'Canvas/Closed/Ok' is inactive: a press cannot reach it"},
      {"tap Canvas/Under\n", "line 1: the press on 'Canvas/Under' reaches 'Canvas/Cover' instead"},
      {"press Canvas/Under\n", "line 1: the press on 'Canvas/Under' reaches 'Canvas/Cover' instead"},
      {"tap Canvas/Free\ndrag Canvas/Under 1 0 0.2\n",
       "line 2: the press on 'Canvas/Under' reaches 'Canvas/Cover' instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    gPresses.clear();
    ScriptRunner fresh;
    EXPECT_EQ(fresh.Run(c.script), 2);
    EXPECT_EQ(fresh.error(), c.error);
    // Nothing was pressed by the refused line: only the free button's tap before it.
    for (const std::string& p : gPresses) EXPECT_EQ(p, "Canvas/Free");
  }
  // Once the cover goes, the same press reaches the button.
  w.Find("Canvas/Cover")->SetActive(false);
  gPresses.clear();
  EXPECT_EQ(runner.Run("tap Canvas/Under\n"), 0) << runner.error();
  EXPECT_EQ(gPresses, std::vector<std::string>{"Canvas/Under"});
}

// A tried press that cannot reach its object is skipped with a log line and
// runs no frames; any other refusal still stops the run.
TEST_F(RunnerPressTest, ATriedPressIsSkippedOnlyWhenItCannotReachItsObject) {
  LogCapture log;
  const uint64_t before = w.frameCount();
  EXPECT_EQ(runner.Run("try tap Canvas/Under\ntry drag Canvas/Closed/Ok 1 0 0.2\n"), 0) << runner.error();
  EXPECT_EQ(w.frameCount(), before) << "a skipped press runs no frames";
  EXPECT_TRUE(gPresses.empty());
  EXPECT_TRUE(log.Contains("try: skipped 'tap Canvas/Under': the press on 'Canvas/Under' reaches 'Canvas/Cover'"));
  EXPECT_TRUE(log.Contains("try: skipped 'drag Canvas/Closed/Ok 1 0 0.2': 'Canvas/Closed/Ok' is inactive"));

  EXPECT_EQ(runner.Run("try tap Canvas/Free\n"), 0) << runner.error();
  EXPECT_EQ(gPresses, std::vector<std::string>{"Canvas/Free"});

  struct Case {
    const char* script;
    const char* error;
  };
  const Case refused[] = {
      {"try tap Canvas/Nobody\n", "line 1: no object at 'Canvas/Nobody'"},
      {"try wait 1\n", "line 1: usage: try tap|press|drag ..."},
      {"try try tap Canvas/Free\n", "line 1: usage: try tap|press|drag ..."},
      {"try drag Canvas/Free 1 0\n", "line 1: usage: drag REF DX DY SECONDS"},
  };
  for (const Case& c : refused) {
    ScriptRunner fresh;
    EXPECT_EQ(fresh.Run(c.script), 2) << c.script;
    EXPECT_EQ(fresh.error(), c.error) << c.script;
  }
  // The script check refuses the same lines before anything runs.
  std::string error;
  EXPECT_EQ(ScriptRunner::Check("try wait 1\n", error), 2);
  EXPECT_EQ(ScriptRunner::Check("try tap Anything\n", error), 0) << error;
}

}  // namespace
}  // namespace vt
