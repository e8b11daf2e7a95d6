// Event lists and calls by name that lead back into themselves: the repeated
// run is skipped with one error line, the outer run finishes, and the list
// works again on the next, separate invocation.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/scene_io.h"
#include "platform/ui/button.h"

namespace vt {
namespace {

class ReentryProbe : public Component {
 public:
  int pings = 0;
  int fires = 0;
  EventList onFire;
  void Ping() { ++pings; }
  // Runs its own list; what the list calls decides whether this comes back here.
  void Fire() {
    ++fires;
    onFire.Invoke();
  }
  // Calls itself by name, as data wired to its own method would.
  void Again() {
    ++fires;
    Registry::Call(*this, "Again");
  }
  static void Register(TypeBuilder<ReentryProbe>& t) {
    t.Field("onFire", &ReentryProbe::onFire)
        .Method("Ping", &ReentryProbe::Ping)
        .Method("Fire", &ReentryProbe::Fire)
        .Method("Again", &ReentryProbe::Again);
  }
};
VT_REGISTER_COMPONENT(ReentryProbe);

int Errors(const LogCapture& log, const std::string& part) {
  int n = 0;
  for (auto& l : log.lines()) n += l.level == LogLevel::Error && l.text.find(part) != std::string::npos;
  return n;
}

TEST(ReentryTest, ButtonWhoseClickPressesItselfRunsItsListOnceAndLogsOnce) {
  World w;
  ASSERT_NE(SceneIO::BuildFromText(R"({"objects": [{"name": "B", "components": [
      {"type": "Button", "onClick": [{"target": "B", "method": "Button.Press"},
                                     {"target": "B", "method": "ReentryProbe.Ping"}]},
      {"type": "ReentryProbe"}]}]})",
                                   "Scenes/R.json", nullptr, true),
            nullptr);
  auto* b = w.Find("B")->GetComponent<Button>();
  auto* p = w.Find("B")->GetComponent<ReentryProbe>();
  LogCapture log;
  b->Press();
  EXPECT_EQ(p->pings, 1) << "the outer run goes on to its later listeners";
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(Errors(log, "started again by one of its own listeners"), 1);
  EXPECT_EQ(Errors(log, "Button.Press on 'B'"), 1);
  for (int i = 0; i < 3; ++i) b->Press();
  EXPECT_EQ(p->pings, 4) << "each separate press runs the list";
  EXPECT_EQ(log.Count(LogLevel::Error), 1) << "one line per list, not per press";
}

TEST(ReentryTest, ChainsThatComeBackAreCutWhereTheyWouldRepeat) {
  struct Case {
    const char* what;
    const char* scene;
    const char* start;  // method called by name on A
    int fires;          // of A
    const char* message;
  };
  const Case cases[] = {
      {"a method that calls itself by name",
       R"({"objects": [{"name": "A", "components": [{"type": "ReentryProbe"}]}]})", "Again", 1,
       "ReentryProbe 'A': Again leads back into itself"},
      {"two objects whose lists call each other",
       R"({"objects": [
           {"name": "A", "components": [{"type": "ReentryProbe", "onFire": [{"target": "B", "method": "ReentryProbe.Fire"}]}]},
           {"name": "B", "components": [{"type": "ReentryProbe", "onFire": [{"target": "A", "method": "ReentryProbe.Fire"}]}]}]})",
       "Fire", 1, "ReentryProbe 'A': Fire leads back into itself"},
      {"a list whose listener runs the same list",
       R"({"objects": [{"name": "A", "components": [{"type": "ReentryProbe", "onFire": [
           {"target": "A", "method": "ReentryProbe.Ping"}, {"target": "A", "method": "ReentryProbe.Fire"}]}]}]})",
       "Fire", 1, "ReentryProbe 'A': Fire leads back into itself"},
  };
  for (const Case& c : cases) {
    World w;
    ASSERT_NE(SceneIO::BuildFromText(c.scene, "Scenes/R.json", nullptr, true), nullptr) << c.what;
    auto* a = w.Find("A")->GetComponent<ReentryProbe>();
    LogCapture log;
    EXPECT_TRUE(Registry::Call(*a, c.start)) << c.what;
    EXPECT_EQ(a->fires, c.fires) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.what;
    EXPECT_EQ(Errors(log, c.message), 1) << c.what << ": " << (log.lines().empty() ? "" : log.lines()[0].text);
    // The guard lets go once the outer call is over.
    log.Clear();
    EXPECT_TRUE(Registry::Call(*a, c.start));
    EXPECT_EQ(a->fires, 2 * c.fires) << c.what;
  }
}

TEST(ReentryTest, CodeListenerThatRunsItsOwnListIsSkippedToo) {
  World w;
  EventList list;
  int runs = 0;
  list.AddListener([&](const json&) {
    ++runs;
    list.Invoke();
  });
  LogCapture log;
  list.Invoke();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  // A copy of a list is a list of its own, not running.
  EventList copy = list;
  int copyRuns = 0;
  copy.codeListeners = {[&](const json&) { ++copyRuns; }};
  list.codeListeners = {[&](const json&) { copy.Invoke(); }};
  list.Invoke();
  EXPECT_EQ(copyRuns, 1);
}

}  // namespace
}  // namespace vt
