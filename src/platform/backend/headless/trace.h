// The headless runner's trace: one JSON object a line with the time, the frame
// and the event's own fields. A trace belongs to the world it is attached to;
// any layer may emit, and nothing happens while the current world has none.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/json_fwd.h"

namespace vt {

class GameObject;
class World;

class Trace {
 public:
  // Lines go to `out` (not owned), or to `sink` when one is given (tests).
  explicit Trace(std::FILE* out);
  explicit Trace(std::function<void(const std::string& line)> sink);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Writes {"t", "frame", "ev", ...fields} to the current world's trace, if
  // it has one. `t` is the world's time with 3 decimals.
  static void Emit(const std::string& ev, json fields);
  static bool Active() { return Current() != nullptr; }

  // Fills the world's observer (objects, sounds, triggers, log lines) with
  // this trace's writers; the one place where the trace is wired. Detach (or
  // the destructor, while the world lives) empties them again.
  void Attach(World& world);
  void Attach();  // to the current world
  void Detach();
  // While set, `active` events are not written (flags a scene's data sets while loading).
  bool quietActive = false;

  // "Belt/Left": full path from the scene root.
  static std::string PathOf(const GameObject* o);
  // The line for one event, without the newline.
  static std::string Format(double t, uint64_t frame, const std::string& ev, const json& fields);

  void Flush();

 private:
  friend struct TraceSlot;
  void Write(const std::string& ev, const json& fields);
  static Trace* Current();  // the current world's trace, or null

  std::FILE* out_ = nullptr;
  std::function<void(const std::string&)> sink_;
  World* world_ = nullptr;  // attached to; null while detached
};

}  // namespace vt
