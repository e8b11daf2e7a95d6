// A dragger whose end event calls its own boundary check: the check inside the
// event is skipped with one error line, and the arrival is handled once.
#include <gtest/gtest.h>

#include "drag_test_util.h"
#include "input/axis_constrained_dragger.h"

namespace vantor::testing {

using namespace vt;
namespace {

class DraggerReentryTest : public DragFixture {};

TEST_F(DraggerReentryTest, EndEventThatRunsItsOwnBoundaryCheckFiresOnce) {
  struct Case {
    const char* what;
    bool atMax;
  };
  for (const Case c : {Case{"max end", true}, Case{"min end", false}}) {
    events.clear();
    GameObject* o = w.CreateObject("Card");
    o->AddComponent<BoxCollider2D>()->size = {1, 1};
    auto* d = o->AddComponent<AxisConstrainedDragger>();
    d->resetOnRelease = false;
    EventList& end = c.atMax ? d->onMaxEvent : d->onMinEvent;
    EventListener self;
    self.target = Ref<GameObject>(o);
    self.component = "AxisConstrainedDragger";
    self.method = "CheckBoundaryEvents";
    end.listeners.push_back(self);
    end.listeners.push_back(Wire(c.atMax ? "Max" : "Min"));
    w.Frame();

    LogCapture log;
    d->OnPointerDown(At({0, 0}));
    d->OnDrag(At({c.atMax ? 9.0f : -9.0f, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{c.atMax ? "max" : "min"})) << c.what;
    EXPECT_FALSE(d->isDragging) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.what;
    EXPECT_TRUE(log.Contains("started again by one of its own listeners")) << c.what;
    w.Destroy(o);
  }
}

}  // namespace
}  // namespace vantor::testing
