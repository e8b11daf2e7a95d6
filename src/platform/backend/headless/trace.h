// The headless runner's trace: one JSON object a line with the time, the frame
// and the event's own fields. Any layer may emit; nothing happens without an
// open trace.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/registry.h"

namespace vt {

class GameObject;

class Trace {
 public:
  // Lines go to `out` (not owned), or to `sink` when one is given (tests).
  explicit Trace(std::FILE* out);
  explicit Trace(std::function<void(const std::string& line)> sink);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Writes {"t", "frame", "ev", ...fields} to the open trace, if any. `t` is
  // the world's time with 3 decimals.
  static void Emit(const std::string& ev, json fields = json::object());
  static bool Active() { return current_ != nullptr; }

  // Plugs the world's observer, the log and animator triggers into this trace;
  // undone by the destructor.
  void Attach();
  void Detach();
  // While set, `active` events are not written (flags a scene's data sets while loading).
  bool quietActive = false;

  // "Belt/Left": full path from the scene root.
  static std::string PathOf(const GameObject* o);
  // The line for one event, without the newline.
  static std::string Format(double t, uint64_t frame, const std::string& ev, const json& fields);

  void Flush();

 private:
  void Write(const std::string& ev, const json& fields);

  static inline Trace* current_ = nullptr;
  Trace* previous_ = nullptr;
  std::FILE* out_ = nullptr;
  std::function<void(const std::string&)> sink_;
  int logSink_ = 0;
  bool attached_ = false;
};

}  // namespace vt
