// Script commands of the headless runner.
#include "platform/backend/headless/script_runner.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "platform/backend/headless/trace.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/collider_2d.h"
#include "platform/ui/ui_hooks.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"

namespace vt {

bool RunnerHooks::DefaultInterfaceCenter(GameObject* o, Vec2& screen) {
  auto c = UiHooks::RectCentre(o);
  if (c) screen = *c;
  return c.has_value();
}
bool RunnerHooks::DefaultSetToggle(GameObject* o, bool on, std::string& error) {
  if (UiHooks::SetToggle(o, on)) return true;
  error = "'" + o->Path() + "' has no Toggle";
  return false;
}
bool RunnerHooks::DefaultSetSlider(GameObject* o, float v, std::string& error) {
  if (UiHooks::SetSlider(o, v)) return true;
  error = "'" + o->Path() + "' has no Slider";
  return false;
}


namespace {

bool ParseNumber(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

bool ParseInt(const std::string& s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Frames to run for a wait of `seconds`: the first frame at which that much
// virtual time has passed.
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

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// ---------------------------------------------------------------- running

int ScriptRunner::Run(const std::string& script) {
  std::istringstream in(script);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string reason;
    if (!RunLine(line, reason)) {
      error_ = "line " + std::to_string(n) + ": " + reason;
      return 2;
    }
  }
  return 0;
}

void ScriptRunner::Frames(int n) {
  World& w = World::Get();
  for (int i = 0; i < n; ++i) {
    w.Frame(kFrameSeconds);
    CheckWatches();
  }
}

bool ScriptRunner::Tokenize(const std::string& line, std::vector<Token>& out, std::string& body,
                            std::string& reason) {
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
      size_t end = body.find('"', i + 1);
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

bool ScriptRunner::RunLine(const std::string& line, std::string& reason) {
  std::vector<Token> tok;
  std::string body;
  if (!Tokenize(line, tok, body, reason)) return false;
  if (tok.empty()) return true;
  const std::string cmd = tok[0].text;
  const size_t argc = tok.size() - 1;
  auto usage = [&](const char* u) {
    reason = std::string("usage: ") + u;
    return false;
  };
  // Single-object commands take the rest of the line, so names with spaces need no quotes.
  auto restRef = [&]() {
    if (tok.size() == 2) return tok[1].text;
    std::string r = body.substr(tok[1].start);
    while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
    return r;
  };
  auto number = [&](const Token& t, double& v) {
    if (ParseNumber(t.text, v)) return true;
    reason = "not a number: " + Quote(t.text);
    return false;
  };
  PointerInput& input = PointerInput::Get();

  if (cmd == "wait") {
    double s;
    if (argc != 1) return usage("wait SECONDS");
    if (!number(tok[1], s)) return false;
    if (s < 0) {
      reason = "negative wait " + tok[1].text;
      return false;
    }
    Frames(FramesFor(s));
  } else if (cmd == "frames") {
    long long n;
    if (argc != 1) return usage("frames N");
    if (!ParseInt(tok[1].text, n) || n < 0) {
      reason = "not a frame count: " + Quote(tok[1].text);
      return false;
    }
    Frames(int(n));
  } else if (cmd == "tap" || cmd == "press" || cmd == "move") {
    if (argc < 1) return usage((cmd + " REF").c_str());
    GameObject* o = Resolve(restRef(), reason);
    Vec2 at;
    if (!o || !ScreenCenter(o, at, reason)) return false;
    pointer_ = at;
    if (cmd == "move") {
      input.PointerMove(at, 0, true);
      Frames(1);
    } else {
      input.PointerDown(at, 0, true);
      held_ = true;
      Frames(1);
      if (cmd == "tap") {
        input.PointerUp(at, 0, true);
        held_ = false;
        Frames(1);
      }
    }
  } else if (cmd == "tap-screen" || cmd == "hold-screen") {
    double x, y;
    if (argc != 2) return usage((cmd + " X Y").c_str());
    if (!number(tok[1], x) || !number(tok[2], y)) return false;
    pointer_ = {float(x), float(y)};
    input.PointerDown(pointer_, 0, true);
    held_ = true;
    Frames(1);
    if (cmd == "tap-screen") {
      input.PointerUp(pointer_, 0, true);
      held_ = false;
      Frames(1);
    }
  } else if (cmd == "release" || cmd == "up") {
    if (argc != 0) return usage(cmd.c_str());
    input.PointerUp(pointer_, 0, true);
    held_ = false;
    Frames(1);
  } else if (cmd == "drag") {
    double dx, dy, secs;
    if (argc != 4) return usage("drag REF DX DY SECONDS");
    if (!number(tok[2], dx) || !number(tok[3], dy) || !number(tok[4], secs)) return false;
    GameObject* o = Resolve(tok[1].text, reason);
    Vec2 start;
    if (!o || !ScreenCenter(o, start, reason)) return false;
    Camera* cam = RequireCamera(reason);
    if (!cam) return false;
    // World units to pixels through the camera, so a rotated view drags the right way.
    Vec3 w0 = cam->ScreenToWorldPoint({start.x, start.y, 10});
    Vec2 end = cam->WorldToScreenPoint(w0 + Vec3{float(dx), float(dy), 0}).xy();
    int steps = std::max(1, FramesFor(secs));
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
  } else if (cmd == "call") {
    if (argc < 2) return usage("call REF Component.Method [ARG]");
    GameObject* o = Resolve(tok[1].text, reason);
    if (!o) return false;
    bool hasArg = argc >= 3;
    std::string arg;
    if (hasArg) {
      arg = argc == 3 && tok[3].quoted ? tok[3].text : body.substr(tok[3].start);
      if (!(argc == 3 && tok[3].quoted))
        while (!arg.empty() && std::isspace(static_cast<unsigned char>(arg.back()))) arg.pop_back();
    }
    if (!Call(o, tok[2].text, arg, hasArg && argc == 3 && tok[3].quoted, hasArg, reason)) return false;
  } else if (cmd == "toggle") {
    if (argc != 2) return usage("toggle REF on|off");
    const std::string& v = tok[2].text;
    if (v != "on" && v != "off" && v != "true" && v != "false") return usage("toggle REF on|off");
    GameObject* o = Resolve(tok[1].text, reason);
    if (!o) return false;
    if (!hooks.setToggle) {
      reason = "no interface controls to set a toggle on " + Quote(o->Path());
      return false;
    }
    if (!hooks.setToggle(o, v == "on" || v == "true", reason)) return false;
  } else if (cmd == "slider") {
    double v;
    if (argc != 2) return usage("slider REF VALUE");
    if (!number(tok[2], v)) return false;
    GameObject* o = Resolve(tok[1].text, reason);
    if (!o) return false;
    if (!hooks.setSlider) {
      reason = "no interface controls to set a slider on " + Quote(o->Path());
      return false;
    }
    if (!hooks.setSlider(o, float(v), reason)) return false;
  } else if (cmd == "watch") {
    if (argc != 2) return usage("watch REF Component.field");
    GameObject* o = Resolve(tok[1].text, reason);
    if (!o || !AddWatch(o, tok[2].text, reason)) return false;
  } else if (cmd == "shot") {
    if (argc != 1) return usage("shot NAME");
    if (!Shot(tok[1].text, reason)) return false;
  } else {
    reason = "unknown command " + Quote(cmd);
    return false;
  }

  Trace::Emit("input", {{"line", line}});
  CheckWatches();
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
    if (!o || o->destroyed()) {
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
      reason = target + " takes no argument";
      return false;
    }
    if (Registry::Call(*c, method)) return true;
    reason = "call of " + target + " failed";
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
  reason = "bad argument " + Quote(argText) + " for " + target + ": " + lastError;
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
  watches_.push_back({Ref<Component>(c), f, target, f->write(*c, ctx)});
  return true;
}

void ScriptRunner::CheckWatches() {
  if (watches_.empty()) return;
  SaveContext ctx;
  ctx.pathOf = [](const GameObject* g) { return g ? g->Path() : std::string(); };
  for (Watch& w : watches_) {
    Component* c = w.component.get();
    if (!c) continue;
    json v = w.field->write(*c, ctx);
    if (v == w.last) continue;
    w.last = v;
    Trace::Emit("field", {{"object", c->gameObject()->Path()}, {"field", w.name}, {"value", v}});
  }
}

bool ScriptRunner::Shot(const std::string& name, std::string& reason) {
  namespace fs = std::filesystem;
  fs::path rel(name);
  bool bad = name.empty() || rel.is_absolute();
  for (auto& part : rel) bad |= part == "..";
  if (bad) {
    reason = "bad picture name " + Quote(name);
    return false;
  }
  std::string file = (fs::path(opt_.shotsDir) / rel).string();
  if (rel.extension() != ".png") file += ".png";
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
