// Script commands of the headless runner: reading a line against the command
// table, the limits on what a line may ask for, and each command's handler.
#include "platform/backend/headless/script_runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/backend/headless/trace.h"
#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_hooks.h"
#include "platform/video/moment_recorder.h"

namespace vt {

bool RunnerHooks::DefaultInterfaceCenter(GameObject* o, Vec2& screen) {
  auto c = UIHooks::RectCenter(o);
  if (c) screen = *c;
  return c.has_value();
}
bool RunnerHooks::DefaultSetToggle(GameObject* o, bool on, std::string& error) {
  if (UIHooks::SetToggle(o, on)) return true;
  error = "'" + o->Path() + "' has no Toggle";
  return false;
}
bool RunnerHooks::DefaultSetSlider(GameObject* o, float v, std::string& error) {
  if (UIHooks::SetSlider(o, v)) return true;
  error = "'" + o->Path() + "' has no Slider";
  return false;
}

namespace {

bool ParseNumber(std::string_view s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  return ParseFloatText(std::string_view(b, size_t(e - b)), out);
}

bool ParseInt(std::string_view s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Frames to run for a wait of `seconds`: the first frame at which that much
// virtual time has passed. Callers keep `seconds` within kMaxSeconds.
int FramesFor(double seconds) { return seconds <= 0 ? 0 : int(std::ceil(seconds * 60.0 - 1e-6)); }

GameObject* FindDepthFirst(GameObject* o, const TypeInfo* t, const std::string* name) {
  for (GameObject* c : o->children()) {
    if (c->destroyed()) continue;
    if (!name || c->name() == *name)
      for (auto& comp : c->components())
        if (!comp->destroyed() && t->isInstance(comp.get())) return c;
    if (GameObject* f = FindDepthFirst(c, t, name)) return f;
  }
  return nullptr;
}

// At most `max` bytes of `s`, cut on a character boundary, with the full size
// said when anything was left out: a runaway line is never echoed whole.
std::string Clip(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return std::string(s.substr(0, cut)) + "... (" + std::to_string(s.size()) + " bytes)";
}

std::string Quote(std::string_view s) { return "'" + Clip(s, ScriptRunner::kMaxEcho) + "'"; }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string Plain(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct Token {
  std::string text;
  size_t start = 0;  // offset in the comment-free line
  bool quoted = false;
};

bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& body, std::string& reason) {
  // '#' outside quotes starts a comment; quote text that needs one ("#FF0000").
  body.clear();
  bool inQuote = false;
  for (char c : line) {
    if (c == '"') inQuote = !inQuote;
    if (c == '#' && !inQuote) break;
    body += c;
  }
  if (inQuote) {
    reason = "unterminated quote";
    return false;
  }
  out.clear();
  size_t i = 0;
  while (i < body.size()) {
    if (std::isspace(static_cast<unsigned char>(body[i]))) {
      ++i;
      continue;
    }
    Token t;
    t.start = i;
    if (body[i] == '"') {
      // The quote count is even, but a quote inside a word ("a"b) leaves a later one unmatched.
      size_t end = body.find('"', i + 1);
      if (end == std::string::npos) {
        reason = "unterminated quote";
        return false;
      }
      t.text = body.substr(i + 1, end - i - 1);
      t.quoted = true;
      i = end + 1;
    } else {
      while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) t.text += body[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the command table

// What one argument is, which fixes how it is read and checked.
enum class ArgKind {
  Ref,         // an object reference, one word (or quoted)
  RestRef,     // an object reference taking the rest of the line, so names with spaces need no quotes
  Word,        // one word, checked by the command
  Rest,        // the rest of the line as written, or one quoted word
  Seconds,     // a time from 0 to kMaxSeconds
  FrameCount,  // a whole number from 0 to kMaxFrames
  Coordinate,  // a drag's offset or a screen point, within kMaxDistance either way
  Number,      // any number a float holds
  Switch,      // on | off (true | false)
};

struct ArgRule {
  const char* name;  // as the usage line shows it
  ArgKind kind;
  bool optional = false;
};

struct ScriptRunner::Command {
  const char* name;
  std::vector<ArgRule> args;
  bool (ScriptRunner::*run)(const Line&, std::string& reason);

  std::string Usage() const {
    std::string u = name;
    for (const ArgRule& a : args) u += a.optional ? std::string(" [") + a.name + "]" : std::string(" ") + a.name;
    return u;
  }
  bool TakesRest() const {
    return !args.empty() && (args.back().kind == ArgKind::Rest || args.back().kind == ArgKind::RestRef);
  }
};

const std::vector<ScriptRunner::Command>& ScriptRunner::Commands() {
  using K = ArgKind;
  static const std::vector<Command> table = {
      {"wait", {{"SECONDS", K::Seconds}}, &ScriptRunner::Wait},
      {"frames", {{"N", K::FrameCount}}, &ScriptRunner::FrameCount},
      {"tap", {{"REF", K::RestRef}}, &ScriptRunner::Tap},
      {"press", {{"REF", K::RestRef}}, &ScriptRunner::Press},
      {"release", {}, &ScriptRunner::Release},
      {"move", {{"REF", K::RestRef}}, &ScriptRunner::Move},
      {"drag",
       {{"REF", K::Ref}, {"DX", K::Coordinate}, {"DY", K::Coordinate}, {"SECONDS", K::Seconds}},
       &ScriptRunner::Drag},
      {"tap-screen", {{"X", K::Coordinate}, {"Y", K::Coordinate}}, &ScriptRunner::TapScreen},
      {"hold-screen", {{"X", K::Coordinate}, {"Y", K::Coordinate}}, &ScriptRunner::HoldScreen},
      {"up", {}, &ScriptRunner::Release},
      {"call", {{"REF", K::Ref}, {"Component.Method", K::Word}, {"ARG", K::Rest, true}}, &ScriptRunner::CallCommand},
      {"toggle", {{"REF", K::Ref}, {"on|off", K::Switch}}, &ScriptRunner::Toggle},
      {"slider", {{"REF", K::Ref}, {"VALUE", K::Number}}, &ScriptRunner::Slider},
      {"watch", {{"REF", K::Ref}, {"Component.field", K::Word}}, &ScriptRunner::WatchCommand},
      {"shot", {{"NAME", K::Word}}, &ScriptRunner::ShotCommand},
      {"clip", {{"NAME", K::Word}}, &ScriptRunner::ClipCommand},
      {"try", {{"tap|press|drag ...", K::Rest}}, &ScriptRunner::Try},
  };
  return table;
}

std::vector<std::string> ScriptRunner::UsageLines() {
  std::vector<std::string> out;
  for (const Command& c : Commands()) out.push_back(c.Usage());
  return out;
}

namespace {

// Reads one argument of its kind; false with `reason` set when it does not fit.
// `usage` is set instead of `reason` when the line's shape is wrong.
bool ReadArg(const ArgRule& rule, ScriptRunner::Arg& a, std::string& reason, bool& usage) {
  using K = ArgKind;
  switch (rule.kind) {
    case K::Ref:
    case K::RestRef:
    case K::Word:
    case K::Rest:
      return true;
    case K::Switch:
      if (a.text == "on" || a.text == "off" || a.text == "true" || a.text == "false") return true;
      usage = true;
      return false;
    case K::FrameCount:
      if (!ParseInt(a.text, a.count) || a.count < 0) {
        reason = "not a frame count: " + Quote(a.text);
        return false;
      }
      if (a.count > ScriptRunner::kMaxFrames) {
        reason = "too many frames: " + Quote(a.text) + " (at most " + std::to_string(ScriptRunner::kMaxFrames) + ")";
        return false;
      }
      return true;
    case K::Seconds:
    case K::Coordinate:
    case K::Number:
      break;
  }
  if (!ParseNumber(a.text, a.number)) {
    reason = "not a number: " + Quote(a.text);
    return false;
  }
  if (rule.kind == K::Seconds && a.number < 0) {
    reason = "negative time " + Quote(a.text);
    return false;
  }
  if (rule.kind == K::Seconds && a.number > ScriptRunner::kMaxSeconds) {
    reason = "too long: " + Quote(a.text) + " s (at most " + Plain(ScriptRunner::kMaxSeconds) + " s)";
    return false;
  }
  if (rule.kind == K::Coordinate && std::fabs(a.number) > ScriptRunner::kMaxDistance) {
    reason = "too far: " + Quote(a.text) + " (at most " + Plain(ScriptRunner::kMaxDistance) + " either way)";
    return false;
  }
  if (rule.kind == K::Number && std::fabs(a.number) > double(std::numeric_limits<float>::max())) {
    reason = "out of range: " + Quote(a.text);
    return false;
  }
  return true;
}

}  // namespace

bool ScriptRunner::ParseLine(std::string_view line, Line& out, std::string& reason) {
  out = Line{};
  std::vector<Token> tok;
  std::string body;
  if (!Tokenize(line, tok, body, reason)) return false;
  if (tok.empty()) return true;
  const Command* cmd = nullptr;
  for (const Command& c : Commands())
    if (tok[0].text == c.name) {
      cmd = &c;
      break;
    }
  if (!cmd) {
    reason = "unknown command " + Quote(tok[0].text);
    return false;
  }
  const size_t argc = tok.size() - 1;
  size_t required = 0;
  for (const ArgRule& a : cmd->args) required += !a.optional;
  if (argc < required || (argc > cmd->args.size() && !cmd->TakesRest())) {
    reason = "usage: " + cmd->Usage();
    return false;
  }
  for (size_t i = 0; i < cmd->args.size() && i < argc; ++i) {
    const ArgRule& rule = cmd->args[i];
    const Token& t = tok[i + 1];
    Arg a;
    bool rest = rule.kind == ArgKind::Rest || rule.kind == ArgKind::RestRef;
    if (rest && argc > i + 1) {
      a.text = Trimmed(std::string_view(body).substr(t.start));
    } else {
      a.text = t.text;
      a.quoted = t.quoted;
    }
    bool usage = false;
    if (!ReadArg(rule, a, reason, usage)) {
      if (usage) reason = "usage: " + cmd->Usage();
      return false;
    }
    out.args.push_back(std::move(a));
  }
  if (cmd->run == &ScriptRunner::Try) {
    // The line tried is checked as a line of its own; only a press can be tried.
    Line inner;
    if (!ParseLine(out.args[0].text, inner, reason)) return false;
    if (!inner.command || !IsPress(*inner.command)) {
      reason = "usage: " + cmd->Usage();
      return false;
    }
  }
  out.command = cmd;
  return true;
}

bool ScriptRunner::IsPress(const Command& c) {
  return c.run == &ScriptRunner::Tap || c.run == &ScriptRunner::Press || c.run == &ScriptRunner::Drag;
}

// ---------------------------------------------------------------- running

// The reason a line is refused before its words are read ("" when it is not).
std::string ScriptRunner::LineFault(std::string_view line) {
  if (line.size() > kMaxLineBytes)
    return "longer than " + std::to_string(kMaxLineBytes) + " bytes (" + std::to_string(line.size()) + ")";
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && !std::isspace(c)) || c == 0x7F) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "not text: byte 0x%02X at column %zu", unsigned(c), i + 1);
      return buf;
    }
  }
  return {};
}

bool ScriptRunner::Cursor::Open(std::string_view script, std::string& error) {
  if (script.size() > kMaxScriptBytes) {
    error = "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    return false;
  }
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
  rest = script;
  number = 0;
  return true;
}

bool ScriptRunner::Cursor::Take(std::string_view& line) {
  if (rest.empty()) return false;
  size_t nl = rest.find('\n');
  line = rest.substr(0, nl);
  rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  ++number;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool ScriptRunner::ForEachLine(std::string_view script, const std::function<bool(std::string_view, std::string&)>& each,
                               std::string& error) {
  Cursor at;
  if (!at.Open(script, error)) return false;
  for (std::string_view line; at.Take(line);) {
    std::string reason = LineFault(line);
    if (reason.empty() && each(line, reason)) continue;
    error = "line " + std::to_string(at.number) + ": " + Clip(reason, 4 * kMaxEcho);
    return false;
  }
  return true;
}

int ScriptRunner::Run(const std::string& script) {
  if (!Start(script)) return 2;
  int status;
  while ((status = Next()) == kMore) {}
  return status;
}

bool ScriptRunner::Start(std::string script) {
  script_ = std::move(script);
  error_.clear();
  failed_ = !cursor_.Open(script_, error_);
  return !failed_;
}

int ScriptRunner::Next() {
  if (failed_) return 2;
  // The clock holds while a step outside the run that the next frame needs is pending.
  if (opt_.hold && opt_.hold()) return kMore;
  if (pendingFrames_ > 0) {
    Frames(1);
    if (--pendingFrames_ > 0) return kMore;
    Trace::Emit("input", {{"line", pendingLine_}});
    CheckWatches();
    return cursor_.rest.empty() ? 0 : kMore;
  }
  if (opt_.readyShot && !shotReadied_) {
    Cursor ahead = cursor_;
    std::string_view next;
    const bool any = ahead.Take(next);
    next.remove_prefix(std::min(next.find_first_not_of(" \t"), next.size()));
    if (any && next.substr(0, next.find_first_of(" \t")) == "shot") {
      shotReadied_ = true;
      opt_.readyShot();
      return kMore;
    }
  }
  shotReadied_ = false;
  std::string_view line;
  if (!cursor_.Take(line)) return 0;
  std::string reason = LineFault(line);
  deferFrames_ = true;
  const bool ran = reason.empty() && RunLine(line, reason);
  deferFrames_ = false;
  if (ran) return pendingFrames_ > 0 || !cursor_.rest.empty() ? kMore : 0;
  error_ = "line " + std::to_string(cursor_.number) + ": " + Clip(reason, 4 * kMaxEcho);
  failed_ = true;
  return 2;
}

int ScriptRunner::Check(std::string_view script, std::string& error) {
  Line parsed;
  auto check = [&parsed](std::string_view line, std::string& reason) { return ParseLine(line, parsed, reason); };
  return ForEachLine(script, check, error) ? 0 : 2;
}

bool ScriptRunner::Uses(std::string_view script, std::string_view command) {
  bool found = false;
  Line parsed;
  auto look = [&](std::string_view line, std::string& reason) {
    if (ParseLine(line, parsed, reason) && parsed.command && parsed.command->name == command) found = true;
    return true;  // a bad line is the run's to report
  };
  std::string error;
  ForEachLine(script, look, error);
  return found;
}

bool ScriptRunner::RunLine(std::string_view line, std::string& reason) {
  Line l;
  if (!ParseLine(line, l, reason)) return false;
  if (!l.command) return true;
  if (!(this->*l.command->run)(l, reason)) return false;
  if (pendingFrames_ > 0) {
    pendingLine_ = line;  // carried out once Next has run its frames
    return true;
  }
  Trace::Emit("input", {{"line", std::string(line)}});
  CheckWatches();
  return true;
}

void ScriptRunner::Frames(long long n) {
  World& w = World::Get();
  for (long long i = 0; i < n; ++i) {
    w.Frame(kFrameSeconds);
    CheckWatches();
  }
}

// ---------------------------------------------------------------- commands

bool ScriptRunner::Wait(const Line& l, std::string&) {
  RunOrDefer(FramesFor(l.args[0].number));
  return true;
}

bool ScriptRunner::FrameCount(const Line& l, std::string&) {
  RunOrDefer(l.args[0].count);
  return true;
}

void ScriptRunner::RunOrDefer(long long n) {
  if (deferFrames_)
    pendingFrames_ = n;  // Next runs them, a frame a call
  else
    Frames(n);
}

bool ScriptRunner::PressAt(const std::string& ref, bool release, std::string& reason) {
  GameObject* o = Resolve(ref, reason);
  Vec2 at;
  if (!o || !ScreenCenter(o, at, reason) || !Reachable(o, at, reason)) return false;
  PressScreen(at, release);
  return true;
}

bool ScriptRunner::Reachable(GameObject* o, Vec2 at, std::string& reason) {
  if (!o->activeInHierarchy()) {
    reason = Quote(o->Path()) + " is inactive: a press cannot reach it";
    unreachable_ = true;
    return false;
  }
  // The routing must hand the press to the object, to a part of it (its hit
  // area may sit on a child) or to the control it is a part of (a button's
  // label). A press that reaches nothing is a press on an object that takes
  // none (or a scene deaf to the pointer, as while a clip plays): it goes ahead
  // and does what a user's press there would do, which is nothing.
  GameObject* got = PointerInput::Get().TargetAt(at).object;
  if (!got) return true;
  for (GameObject* g = got; g; g = g->parent())
    if (g == o) return true;
  for (GameObject* g = o->parent(); g; g = g->parent())
    if (g == got) return true;
  reason = "the press on " + Quote(o->Path()) + " reaches " + Quote(got->Path()) + " instead";
  unreachable_ = true;
  return false;
}

void ScriptRunner::PressScreen(Vec2 at, bool release) {
  PointerInput& input = PointerInput::Get();
  pointer_ = at;
  input.PointerDown(at, 0, true);
  held_ = true;
  Frames(1);
  if (release) {
    input.PointerUp(at, 0, true);
    held_ = false;
    Frames(1);
  }
}

bool ScriptRunner::Tap(const Line& l, std::string& reason) { return PressAt(l.args[0].text, true, reason); }

bool ScriptRunner::Press(const Line& l, std::string& reason) { return PressAt(l.args[0].text, false, reason); }

bool ScriptRunner::Move(const Line& l, std::string& reason) {
  GameObject* o = Resolve(l.args[0].text, reason);
  Vec2 at;
  if (!o || !ScreenCenter(o, at, reason)) return false;
  pointer_ = at;
  PointerInput::Get().PointerMove(at, 0, true);
  Frames(1);
  return true;
}

bool ScriptRunner::TapScreen(const Line& l, std::string&) {
  PressScreen({float(l.args[0].number), float(l.args[1].number)}, true);
  return true;
}

bool ScriptRunner::HoldScreen(const Line& l, std::string&) {
  PressScreen({float(l.args[0].number), float(l.args[1].number)}, false);
  return true;
}

bool ScriptRunner::Release(const Line&, std::string&) {
  PointerInput::Get().PointerUp(pointer_, 0, true);
  held_ = false;
  Frames(1);
  return true;
}

bool ScriptRunner::Drag(const Line& l, std::string& reason) {
  const double dx = l.args[1].number, dy = l.args[2].number, secs = l.args[3].number;
  GameObject* o = Resolve(l.args[0].text, reason);
  Vec2 start;
  if (!o || !ScreenCenter(o, start, reason) || !Reachable(o, start, reason)) return false;
  Camera* cam = RequireCamera(reason);
  if (!cam) return false;
  // World units to pixels through the camera, so a rotated view drags the right way.
  Vec3 w0 = cam->ScreenToWorldPoint({start.x, start.y, 10});
  Vec2 end = cam->WorldToScreenPoint(w0 + Vec3{float(dx), float(dy), 0}).xy();
  int steps = std::max(1, FramesFor(secs));
  PointerInput& input = PointerInput::Get();
  pointer_ = start;
  input.PointerDown(start, 0, true);
  held_ = true;
  Frames(1);
  for (int i = 1; i <= steps; ++i) {
    float f = float(i) / float(steps);
    pointer_ = start + (end - start) * f;
    input.PointerMove(pointer_, 0, true);
    Frames(1);
  }
  input.PointerUp(pointer_, 0, true);
  held_ = false;
  Frames(1);
  return true;
}

bool ScriptRunner::CallCommand(const Line& l, std::string& reason) {
  GameObject* o = Resolve(l.args[0].text, reason);
  if (!o) return false;
  bool hasArg = l.args.size() > 2;
  const Arg none;
  const Arg& arg = hasArg ? l.args[2] : none;
  return Call(o, l.args[1].text, arg.text, arg.quoted, hasArg, reason);
}

bool ScriptRunner::Toggle(const Line& l, std::string& reason) {
  GameObject* o = Resolve(l.args[0].text, reason);
  if (!o) return false;
  if (!hooks.setToggle) {
    reason = "no interface controls to set a toggle on " + Quote(o->Path());
    return false;
  }
  const std::string& v = l.args[1].text;
  return hooks.setToggle(o, v == "on" || v == "true", reason);
}

bool ScriptRunner::Slider(const Line& l, std::string& reason) {
  GameObject* o = Resolve(l.args[0].text, reason);
  if (!o) return false;
  if (!hooks.setSlider) {
    reason = "no interface controls to set a slider on " + Quote(o->Path());
    return false;
  }
  return hooks.setSlider(o, float(l.args[1].number), reason);
}

bool ScriptRunner::WatchCommand(const Line& l, std::string& reason) {
  GameObject* o = Resolve(l.args[0].text, reason);
  return o && AddWatch(o, l.args[1].text, reason);
}

bool ScriptRunner::ShotCommand(const Line& l, std::string& reason) { return Shot(l.args[0].text, reason); }

// The clip of the last moment the toy marked, written before the next line
// (the runner's writes are synchronous) and traced as one `clip` event.
bool ScriptRunner::ClipCommand(const Line& l, std::string& reason) {
  const std::string& name = l.args[0].text;
  if (opt_.clipsDir.empty() && InFolder("", name, ".mp4", "clip", reason).empty()) return false;
  if (opt_.clipsDir.empty()) opt_.clipsDir = DefaultClipFolder();
  const std::string file = InFolder(opt_.clipsDir, name, ".mp4", "clip", reason);
  if (file.empty()) return false;
  auto emit = [file](const ClipWriteResult& r) {
    json ev = {{"file", file}, {"ok", r.ok}};
    if (r.ok) ev["seconds"] = std::round(r.seconds * 1000) / 1000;
    if (!r.ok) ev["problem"] = r.problem;
    Trace::Emit("clip", ev);
  };
  auto refuse = [&](const std::string& why) {
    ClipWriteResult r;
    r.problem = "clip " + file + ": " + why;
    emit(r);
  };
  MomentRecorder* rec = MomentRecorder::Get();
  double from = 0, to = 0;
  if (!rec) {
    refuse("nothing is captured in this run");
  } else if (!rec->Moment(from, to)) {
    refuse("no moment has ended yet");
  } else {
    rec->WriteClip(from, to, file, emit);
  }
  return true;
}

bool ScriptRunner::Try(const Line& l, std::string& reason) {
  Line inner;
  if (!ParseLine(l.args[0].text, inner, reason)) return false;
  unreachable_ = false;
  if ((this->*inner.command->run)(inner, reason)) return true;
  if (!unreachable_) return false;
  // Said in the trace (as a log line), so a skipped press is never mistaken for one made.
  Log::Info("try: skipped " + Quote(l.args[0].text) + ": " + reason);
  reason.clear();
  return true;
}

// ---------------------------------------------------------------- objects

GameObject* ScriptRunner::Resolve(const std::string& ref, std::string& reason) const {
  World& w = World::Get();
  if (ref.empty()) {
    reason = "empty object reference";
    return nullptr;
  }
  if (ref[0] != '@') {
    std::string path = ref[0] == '/' ? ref.substr(1) : ref;
    GameObject* o = w.Find(path);
    // "/", "//" and the like name no object: the scene root is the runner's, not the script's.
    if (!o || o == w.root() || o->destroyed()) {
      reason = "no object at " + Quote(ref);
      return nullptr;
    }
    return o;
  }
  std::string target = ref.substr(1);
  size_t colon = target.find(':');
  std::string typeName = target.substr(0, colon);
  std::string name = colon == std::string::npos ? "" : target.substr(colon + 1);
  const TypeInfo* t = Registry::Find(typeName);
  if (!t) {
    reason = "unknown component type " + Quote(typeName);
    return nullptr;
  }
  GameObject* o = FindDepthFirst(w.root(), t, colon == std::string::npos ? nullptr : &name);
  if (!o) {
    reason = colon == std::string::npos ? "no object carries a " + typeName
                                        : "no object named " + Quote(name) + " carries a " + typeName;
  }
  return o;
}

Camera* ScriptRunner::RequireCamera(std::string& reason) const {
  Camera* cam = Camera::main.get();
  if (!cam) reason = "the scene has no main camera";
  return cam;
}

bool ScriptRunner::ScreenCenter(GameObject* o, Vec2& screen, std::string& reason) const {
  if (hooks.interfaceCenter && hooks.interfaceCenter(o, screen)) return true;
  Camera* cam = RequireCamera(reason);
  if (!cam) return false;
  Collider2D* area = nullptr;
  for (Collider2D* c : o->GetComponents<Collider2D>())
    if (!area || (c->enabled() && !area->enabled())) area = c;
  Vec3 world = area ? area->WorldCenter() : o->transform().position();
  screen = cam->WorldToScreenPoint(world).xy();
  return true;
}

bool ScriptRunner::FindComponent(GameObject* o, const std::string& typeName, Component*& out,
                                 std::string& reason) const {
  if (!Registry::Find(typeName)) {
    reason = "unknown component type " + Quote(typeName);
    return false;
  }
  out = o->GetComponent(typeName);
  if (!out) {
    reason = Quote(o->Path()) + " has no " + typeName;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- call, watch, shot

bool ScriptRunner::Call(GameObject* o, const std::string& target, const std::string& argText, bool argQuoted,
                        bool hasArg, std::string& reason) {
  size_t dot = target.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
    reason = "expected Component.Method, got " + Quote(target);
    return false;
  }
  std::string typeName = target.substr(0, dot), method = target.substr(dot + 1);
  Component* c;
  if (!FindComponent(o, typeName, c, reason)) return false;
  const MethodInfo* m = c->type() ? c->type()->FindMethod(method) : nullptr;
  if (!m) {
    reason = "unknown method " + Quote(target);
    return false;
  }
  if (!m->takesArg) {
    if (hasArg) {
      reason = Clip(target, kMaxEcho) + " takes no argument";
      return false;
    }
    if (Registry::Call(*c, method)) return true;
    reason = "call of " + Clip(target, kMaxEcho) + " failed";
    return false;
  }
  // The argument takes the parameter's type. The registry knows the type only
  // by its decoder, so try the likely readings in turn; a decoder that refuses
  // one throws before the method runs.
  std::vector<json> tries;
  if (!hasArg) {
    tries.push_back(nullptr);
  } else if (argQuoted) {
    tries.push_back(argText);
  } else {
    double d;
    long long i;
    if (argText == "true" || argText == "false") {
      tries.push_back(argText == "true");
    } else if (ParseInt(argText, i)) {
      tries.push_back(i);
    } else if (ParseNumber(argText, d)) {
      tries.push_back(d);
    } else if (!argText.empty() && (argText[0] == '{' || argText[0] == '[' || argText[0] == '"')) {
      json j = json::parse(argText, nullptr, false);
      if (!j.is_discarded()) tries.push_back(j);
    }
    tries.push_back(argText);
  }
  std::string lastError;
  for (const json& a : tries) {
    try {
      m->call(*c, a);
      return true;
    } catch (const DataError& e) {
      lastError = e.what();
    }
  }
  reason = "bad argument " + Quote(argText) + " for " + target + ": " + Clip(lastError, 2 * kMaxEcho);
  return false;
}

bool ScriptRunner::AddWatch(GameObject* o, const std::string& target, std::string& reason) {
  size_t dot = target.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
    reason = "expected Component.field, got " + Quote(target);
    return false;
  }
  Component* c;
  if (!FindComponent(o, target.substr(0, dot), c, reason)) return false;
  const FieldInfo* f = c->type() ? c->type()->FindField(target.substr(dot + 1)) : nullptr;
  if (!f) {
    reason = "unknown field " + Quote(target);
    return false;
  }
  SaveContext ctx;
  json now;
  f->write(*c, now, ctx);
  watches_.push_back({Ref<Component>(c), f, target, now});
  return true;
}

void ScriptRunner::CheckWatches() {
  if (watches_.empty()) return;
  SaveContext ctx;
  ctx.pathOf = [](const GameObject* g) { return g ? g->Path() : std::string(); };
  for (Watch& w : watches_) {
    Component* c = w.component.get();
    if (!c) continue;
    json v;
    w.field->write(*c, v, ctx);
    if (v == w.last) continue;
    w.last = v;
    Trace::Emit("field", {{"object", c->gameObject()->Path()}, {"field", w.name}, {"value", v}});
  }
}

std::string ScriptRunner::InFolder(const std::string& dir, const std::string& name, const char* extension,
                                   const char* what, std::string& reason) {
  namespace fs = std::filesystem;
  fs::path rel(name);
  bool bad = name.empty() || rel.is_absolute();
  for (auto& part : rel) bad |= part == "..";
  if (bad) {
    reason = std::string("bad ") + what + " name " + Quote(name);
    return "";
  }
  std::string file = (fs::path(dir) / rel).string();
  if (rel.extension() != extension) file += extension;
  return file;
}

bool ScriptRunner::Shot(const std::string& name, std::string& reason) {
  namespace fs = std::filesystem;
  const std::string file = InFolder(opt_.shotsDir, name, ".png", "picture", reason);
  if (file.empty()) return false;
  if (!opt_.shot) {
    Log::Warning("shot " + name + ": no offscreen rendering in this run; no picture written");
    return true;
  }
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  if (!opt_.shot(file)) Log::Warning("shot " + name + ": could not write " + file);
  return true;
}

}  // namespace vt
