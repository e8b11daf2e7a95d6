// Waiting in a test for another thread or process to reach a state: the
// predicate decides, the deadline only bounds a run that has gone wrong, so a
// loaded machine makes a test slower, never wrong.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vt::testing {

// Generous: long enough for a machine under full load, short enough to end a hung test.
inline constexpr std::chrono::milliseconds kStateDeadline{10000};

// Polls `done` until it holds (true) or `deadline` has passed (false, after a
// last look). `done` may do a step of work itself, such as running a frame.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = kStateDeadline,
                    std::chrono::milliseconds poll = std::chrono::milliseconds(2)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace vt::testing
