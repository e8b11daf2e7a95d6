// Trace lines and the hook-ups that feed them.
#include "platform/backend/headless/trace.h"

#include <charconv>
#include <cmath>

#include "platform/anim/animator.h"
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
    if (static_cast<double>(f) != d || !std::isfinite(f)) return j;
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return j;
    double shortD = 0;
    std::from_chars(buf, p, shortD);
    return shortD;
  }
  if (j.is_array() || j.is_object()) {
    json out = j;
    for (auto& v : out) v = Tidy(v);
    return out;
  }
  return j;
}
}  // namespace

Trace::Trace(std::FILE* out) : previous_(current_), out_(out) { current_ = this; }

Trace::Trace(std::function<void(const std::string&)> sink) : previous_(current_), sink_(std::move(sink)) {
  current_ = this;
}

Trace::~Trace() {
  Detach();
  Flush();
  if (current_ == this) current_ = previous_;
}

std::string Trace::PathOf(const GameObject* o) { return o ? o->Path() : std::string(); }

std::string Trace::Format(double t, uint64_t frame, const std::string& ev, const json& fields) {
  char head[64];
  // Rounded before printing so -0.000 and binary fractions never show.
  double ms = std::round(t * 1000.0) / 1000.0;
  std::snprintf(head, sizeof head, "{\"t\":%.3f,\"frame\":%llu,\"ev\":", ms == 0 ? 0.0 : ms,
                static_cast<unsigned long long>(frame));
  std::string line = head;
  line += json(ev).dump();
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (it.key() == "t" || it.key() == "frame" || it.key() == "ev") continue;
      line += ',';
      line += json(it.key()).dump();
      line += ':';
      line += Tidy(it.value()).dump(-1, ' ', false, json::error_handler_t::replace);
    }
  line += '}';
  return line;
}

void Trace::Emit(const std::string& ev, json fields) {
  if (current_) current_->Write(ev, fields);
}

void Trace::Write(const std::string& ev, const json& fields) {
  double t = 0;
  uint64_t frame = 0;
  if (World::Exists()) {
    t = World::Get().time();
    frame = World::Get().frameCount();
  }
  std::string line = Format(t, frame, ev, fields);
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

void Trace::Attach() {
  if (attached_) return;
  attached_ = true;
  WorldObserver& obs = World::Get().observer;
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
    if (!quietActive) Emit("active", {{"object", PathOf(o)}, {"active", on}});
  };
  logSink_ = Log::AddSink([](LogLevel l, const std::string& text) {
    Emit("log", {{"level", LogLevelName(l)}, {"text", text}});
  });
  Animator::onTrigger = [](Animator& a, const std::string& trigger) {
    Emit("trigger", {{"object", PathOf(a.gameObject())}, {"trigger", trigger}});
  };
}

void Trace::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (World::Exists()) World::Get().observer = {};
  Log::RemoveSink(logSink_);
  logSink_ = 0;
  Animator::onTrigger = nullptr;
}

}  // namespace vt
