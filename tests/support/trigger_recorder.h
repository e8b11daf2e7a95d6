// Every animator trigger fired in a world, with when and on which object, for
// tests to read back; one recorder serves the engine's and the toy's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace vt::testing {

struct TriggerEvent {
  double t;            // the world's time when it fired
  std::string object;  // the animator's object, as a full path
  std::string trigger;
};

// From now on each trigger fired in `world` goes to the end of `out`; `then`
// (when given) runs after, for a test that also acts on one. The world's hook
// holds `out`: clear the hook (world.observer = {}) before `out` goes.
inline void RecordTriggers(World& world, std::vector<TriggerEvent>& out,
                           std::function<void(Component& animator, const std::string& trigger)> then = {}) {
  world.observer.onTrigger = [&world, &out, then](Component& a, const std::string& t) {
    out.push_back({world.time(), a.gameObject()->Path(), t});
    if (then) then(a, t);
  };
}

// Times at which `trigger` fired on an object whose path `on` accepts.
inline std::vector<double> TriggerTimes(const std::vector<TriggerEvent>& events, const std::string& trigger,
                                        const std::function<bool(const std::string& path)>& on) {
  std::vector<double> out;
  for (const TriggerEvent& e : events)
    if (e.trigger == trigger && on(e.object)) out.push_back(e.t);
  return out;
}

// The triggers fired on `object`, in order.
inline std::vector<std::string> TriggersOn(const std::vector<TriggerEvent>& events, const std::string& object) {
  std::vector<std::string> out;
  for (const TriggerEvent& e : events)
    if (e.object == object) out.push_back(e.trigger);
  return out;
}

}  // namespace vt::testing
