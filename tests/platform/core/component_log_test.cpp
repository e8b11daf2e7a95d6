// Component log lines open with the component's type and its object's path.
#include "platform/core/component_log.h"

#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {
namespace {

class LogSubject : public Component {
 public:
  static void Register(TypeBuilder<LogSubject>&) {}
};
VT_REGISTER_COMPONENT(LogSubject);

TEST(ComponentLogTest, LinesNameTheTypeAndTheObjectPath) {
  World w;
  GameObject* top = w.CreateObject("Belt");
  GameObject* mid = w.CreateObject("CardPos", top);
  GameObject* leaf = w.CreateObject("Card 1", mid);
  struct Case {
    Component* c;
    LogLevel level;
    std::string line;
  };
  const Case cases[] = {
      {top->AddComponent<LogSubject>(), LogLevel::Warning, "LogSubject 'Belt': not set: x (set x)"},
      {leaf->AddComponent<LogSubject>(), LogLevel::Error, "LogSubject 'Belt/CardPos/Card 1': not set: x (set x)"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    ComponentLog::Write(c.level, *c.c, "not set: x (set x)");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, c.line);
    EXPECT_EQ(log.lines()[0].level, c.level);
  }
  LogSubject detached;
  EXPECT_EQ(ComponentLog::Who(detached), "Component (not in the scene)");
}

TEST(ComponentLogTest, CheckLogsOnlyWhatFailsAndReturnsTheOutcome) {
  World w;
  auto* c = w.CreateObject("A")->AddComponent<LogSubject>();
  LogCapture log;
  EXPECT_TRUE(ComponentLog::Check(*c, true, "fine"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(ComponentLog::Check(*c, false, "no camera (add a Camera to the scene file)"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.lines()[0].text, "LogSubject 'A': no camera (add a Camera to the scene file)");
}

}  // namespace
}  // namespace vt
