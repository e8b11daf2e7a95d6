// Waits measured from the moment a timed routine started, so a long light show
// keeps its times over its whole length instead of drifting a frame per wait.
#pragma once

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace vantor {

class TimelineClock {
 public:
  TimelineClock() : start_(vt::World::Get().time()) {}
  // co_await clock.At(t): resumes on the first frame at least t s after the start.
  vt::WaitSeconds At(double t) const { return vt::WaitSeconds{start_ + t - vt::World::Get().time()}; }
  double start() const { return start_; }

 private:
  double start_;
};

}  // namespace vantor
