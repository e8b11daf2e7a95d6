// Trace lines and the hook-ups that feed them.
#include "platform/backend/headless/trace.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {

namespace {
// Values that came from a float print with a float's digits (0.3, not
// 0.30000001192092896); genuine doubles keep theirs.
json Tidy(const json& j) {
  if (j.is_number_float()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    // A double that survives the trip through float unchanged is taken as float-born: 0.3f widened
    // to 0.30000001192092896 passes, while the double 0.3 does not and is returned as it is.
    // Infinities and NaN also leave here untouched.
    if (static_cast<double>(f) != d || !std::isfinite(f)) return j;
    double shortD = 0;
    if (!ParseFloatText(FloatText(f), shortD)) return j;
    return shortD;
  }
  if (j.is_array() || j.is_object()) {
    json out = j;
    // Iterating a JSON object yields its values by reference, so keys stay as they are and nested
    // containers are tidied in place within the copy.
    for (auto& v : out) v = Tidy(v);
    return out;
  }
  return j;
}
}  // namespace

// The world's side of an attached trace; a world that ends first detaches it.
struct TraceSlot {
  Trace* trace = nullptr;
  ~TraceSlot() {
    // Once the world is gone, a null `world_` makes a later Detach return early instead of
    // reaching into a destroyed world.
    if (trace) trace->world_ = nullptr;
  }
};

Trace::Trace(std::FILE* out) : out_(out) {}

Trace::Trace(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}

Trace::~Trace() {
  // Must come before the trace dies, since the `onActive` hook holds `this`.
  Detach();
  Flush();
}

Trace* Trace::Current() {
  if (!World::Exists()) return nullptr;
  TraceSlot* slot = World::Get().FindService<TraceSlot>();
  // A slot outlives a Detach with its `trace` null, so both a missing slot and an emptied one mean
  // that nothing is traced.
  return slot ? slot->trace : nullptr;
}

std::string Trace::PathOf(const GameObject* o) { return o ? o->Path() : std::string(); }

std::string Trace::Format(double t, uint64_t frame, const std::string& ev, const json& fields) {
  char head[64];
  // Rounded before printing so -0.000 and binary fractions never show.
  double ms = std::round(t * 1000.0) / 1000.0;
  // Negative zero compares equal to 0, so a time of -0.0004, rounded to -0, prints as 0.000.
  std::snprintf(head, sizeof head, "{\"t\":%.3f,\"frame\":%llu,\"ev\":", ms == 0 ? 0.0 : ms,
                static_cast<unsigned long long>(frame));
  std::string line = head;
  line += json(ev).dump();
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      // The head has already written these three keys; a field of the same name is dropped so that
      // no key appears twice.
      if (it.key() == "t" || it.key() == "frame" || it.key() == "ev") continue;
      line += ',';
      line += json(it.key()).dump();
      line += ':';
      // The `replace` handler swaps invalid UTF-8 in a value for the replacement character, where
      // the default handler would throw.
      line += Tidy(it.value()).dump(-1, ' ', false, json::error_handler_t::replace);
    }
  line += '}';
  return line;
}

void Trace::Emit(const std::string& ev, json fields) {
  if (Trace* t = Current()) t->Write(ev, fields);
}

void Trace::Write(const std::string& ev, const json& fields) {
  double t = 0;
  uint64_t frame = 0;
  if (World::Exists()) {
    t = World::Get().time();
    frame = World::Get().frameCount();
  }
  std::string line = Format(t, frame, ev, fields);
  // A sink takes precedence over the file and gets the line without its newline.
  if (sink_) {
    sink_(line);
  } else if (out_) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
  }
}

void Trace::Flush() {
  if (out_) std::fflush(out_);
}

void Trace::Attach() { Attach(World::Get()); }

void Trace::Attach(World& world) {
  // Attaching again to the same world keeps the hooks already in place.
  if (world_ == &world) return;
  Detach();
  world_ = &world;
  world.Service<TraceSlot>().trace = this;
  WorldObserver& obs = world.observer;
  // The hooks write through the static Emit, which looks up the current world's trace at the time
  // of the event.
  obs.onCreate = [](GameObject* o, const std::string& tpl) {
    Emit("create", {{"object", PathOf(o)}, {"template", tpl}});
  };
  obs.onDestroy = [](GameObject* o) {
    // The world reports every object of a destroyed tree; the top one says it all.
    if (o->parent() && o->parent()->destroyed()) return;
    Emit("destroy", {{"object", PathOf(o)}});
  };
  obs.onRename = [](GameObject* o, const std::string& name) {
    Emit("rename", {{"object", PathOf(o)}, {"name", name}});
  };
  obs.onActive = [this](GameObject* o, bool on) {
    // Read at each event, so the flag can be switched while attached.
    if (!quietActive) Emit("active", {{"object", PathOf(o)}, {"active", on}});
  };
  obs.onSound = [](Component& channel, const std::string& path, double length) {
    Emit("sound", {{"channel", PathOf(channel.gameObject())}, {"path", path}, {"length", length}});
  };
  obs.onSoundStop = [](Component& channel) { Emit("sound-stop", {{"channel", PathOf(channel.gameObject())}}); };
  obs.onTrigger = [](Component& animator, const std::string& trigger) {
    Emit("trigger", {{"object", PathOf(animator.gameObject())}, {"trigger", trigger}});
  };
  obs.onVideo = [](const std::string& action, const std::string& clip) {
    Emit("video", {{"action", action}, {"clip", clip}});
  };
  obs.onLog = [](LogLevel l, const std::string& text) { Emit("log", {{"level", LogLevelName(l)}, {"text", text}}); };
}

void Trace::Detach() {
  if (!world_) return;
  World& world = *world_;
  world_ = nullptr;
  // Resets the whole observer, including hooks set by anyone else.
  world.observer = {};
  if (TraceSlot* slot = world.FindService<TraceSlot>(); slot && slot->trace == this) slot->trace = nullptr;
}

}  // namespace vt
