// The type registry, data codecs for engine types, and event lists.
#include "platform/core/registry.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

#include "platform/core/component_log.h"
#include "platform/core/log.h"

namespace vt {

namespace {
struct Tables {
  std::map<std::string, std::unique_ptr<TypeInfo>> byName;
  std::map<std::type_index, TypeInfo*> byType;
};
Tables& tables() {
  static Tables t;
  return t;
}
}  // namespace

const TypeInfo* TypeInfoOf(std::type_index t) { return Registry::Find(t); }

TypeInfo& Registry::Add(const std::string& name, std::type_index t) {
  auto& slot = tables().byName[name];
  if (!slot) slot = std::make_unique<TypeInfo>();
  slot->name = name;
  slot->type = t;
  tables().byType[t] = slot.get();
  return *slot;
}

const TypeInfo* Registry::Find(const std::string& name) {
  auto it = tables().byName.find(name);
  return it == tables().byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index t) {
  auto it = tables().byType.find(t);
  return it == tables().byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
  std::vector<const TypeInfo*> v;
  for (auto& [n, t] : tables().byName) v.push_back(t.get());
  return v;
}

namespace {
// The calls by name now running, innermost last.
struct ActiveCall {
  const Component* component;
  const MethodInfo* method;
};
thread_local std::vector<ActiveCall> activeCalls;
}  // namespace

bool Registry::Call(Component& c, const std::string& method, const json& arg) {
  const MethodInfo* m = c.type() ? c.type()->FindMethod(method) : nullptr;
  if (!m) {
    ComponentLog::Error(c, "no method '" + method + "' (check the method name in the scene, clip or script)");
    return false;
  }
  for (const ActiveCall& a : activeCalls)
    if (a.component == &c && a.method == m) {
      ComponentLog::Error(c, method +
                                 " leads back into itself through its own event data; the repeated call is "
                                 "skipped");
      return false;
    }
  activeCalls.push_back({&c, m});
  struct Pop {
    ~Pop() { activeCalls.pop_back(); }
  } pop;
  try {
    m->call(c, m->takesArg ? arg : json());
  } catch (const DataError& e) {
    ComponentLog::Error(c, "bad argument for " + method + ": " + e.what());
    return false;
  }
  return true;
}

const TypeInfo* TypeInfo::base() const { return baseType == typeid(void) ? nullptr : Registry::Find(baseType); }

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (auto& m : t->methods)
      if (m.name == n) return &m;
  return nullptr;
}

// ---------------------------------------------------------------- data limits

bool DataDeeperThan(const json& j, int limit) {
  std::vector<std::pair<const json*, int>> todo{{&j, 1}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    if (depth > limit) return true;
    for (const json& e : *v)
      if (e.is_structured()) todo.push_back({&e, depth + 1});
  }
  return false;
}

std::string Preview(const json& j) {
  constexpr size_t kMaxText = 60;
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() <= kMaxText) return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    return json(s.substr(0, kMaxText)).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
  }
  if (j.is_structured()) {
    // Small, shallow values read best as written; anything else by its size.
    if (j.size() <= 8 && !DataDeeperThan(j, 4)) {
      std::string d = j.dump(-1, ' ', false, json::error_handler_t::replace);
      if (d.size() <= kMaxText) return d;
    }
    std::string n = std::to_string(j.size());
    bool one = j.size() == 1;
    return j.is_array() ? "a list of " + n + (one ? " value" : " values")
                        : "a record of " + n + (one ? " field" : " fields");
  }
  return j.dump();
}

// ---------------------------------------------------------------- codecs

double ReadDouble(const json& j) {
  if (!j.is_number()) throw DataError("expected a number, got " + Preview(j));
  double d = j.get<double>();
  if (!std::isfinite(d)) throw DataError("expected a finite number, got " + Preview(j));
  return d;
}

float ReadFloat(const json& j) {
  double d = ReadDouble(j);
  if (std::fabs(d) > FLT_MAX) throw DataError("number out of range: " + Preview(j));
  return static_cast<float>(d);
}

int ReadInt(const json& j) {
  if (!j.is_number_integer()) throw DataError("expected an integer, got " + Preview(j));
  if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT_MAX)
                             : j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX)
    throw DataError("integer out of range: " + Preview(j));
  return static_cast<int>(j.get<int64_t>());
}

static float Num(const json& j) { return ReadFloat(j); }

void Codec<Vec2>::Read(const json& j, Vec2& v, LoadContext&) {
  if (!j.is_array() || j.size() != 2) throw DataError("expected [x, y], got " + Preview(j));
  v = {Num(j[0]), Num(j[1])};
}

void Codec<Vec3>::Read(const json& j, Vec3& v, LoadContext&) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) throw DataError("expected [x, y, z], got " + Preview(j));
  v = {Num(j[0]), Num(j[1]), j.size() == 3 ? Num(j[2]) : 0.0f};
}

void Codec<Color>::Read(const json& j, Color& v, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) throw DataError("expected #RRGGBB or #RRGGBBAA, got " + Preview(j));
    auto byte = [&](int i) {
      size_t used = 0;
      int b = 0;
      try {
        b = std::stoi(s.substr(i * 2, 2), &used, 16);
      } catch (...) {
        used = 0;
      }
      if (used != 2) throw DataError("bad colour " + Preview(j));
      return b / 255.0f;
    };
    v = {byte(0), byte(1), byte(2), s.size() == 8 ? byte(3) : 1.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw DataError("expected [r, g, b, a], got " + Preview(j));
  v = {Num(j[0]), Num(j[1]), Num(j[2]), j.size() == 4 ? Num(j[3]) : 1.0f};
}

static std::string RefPath(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_object() && j.contains("object") && j["object"].is_string()) return j["object"].get<std::string>();
  throw DataError("expected an object path or {\"object\": path}, got " + Preview(j));
}

void ReadObjectRef(const json& j, Ref<GameObject>& out, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
  std::string path = RefPath(j);
  Ref<GameObject>* slot = &out;
  std::string where = ctx.where;
  ctx.fixups.push_back([slot, path, where, &ctx] {
    GameObject* o = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (!o) throw DataError(where + ": no object at path '" + path + "'");
    *slot = Ref<GameObject>(o);
  });
}

void ReadComponentRef(const json& j, Ref<Component>& out, const std::type_index& want, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
  std::string path = RefPath(j);
  std::string typeName;
  if (j.is_object() && j.contains("component")) {
    const json& t = j["component"];
    if (!t.is_string() || t.get_ref<const std::string&>().empty())
      throw DataError("\"component\" must be a component type name, got " + Preview(t));
    typeName = t.get<std::string>();
  }
  Ref<Component>* slot = &out;
  std::string where = ctx.where;
  ctx.fixups.push_back([slot, path, typeName, want, where, &ctx] {
    GameObject* o = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (!o) throw DataError(where + ": no object at path '" + path + "'");
    const TypeInfo* t = typeName.empty() ? Registry::Find(want) : Registry::Find(typeName);
    if (!t) throw DataError(where + ": unknown component type '" + typeName + "'");
    for (auto& c : o->components())
      if (!c->destroyed() && t->isInstance(c.get())) {
        *slot = Ref<Component>(c.get());
        return;
      }
    throw DataError(where + ": object '" + path + "' has no " + t->name);
  });
}

json WriteObjectRef(const GameObject* o, SaveContext& ctx) {
  if (!o) return nullptr;
  return json{{"object", ctx.pathOf ? ctx.pathOf(o) : o->Path()}};
}

void Codec<EventList>::Read(const json& j, EventList& v, LoadContext& c) {
  if (!j.is_array()) throw DataError("expected a list of listeners, got " + Preview(j));
  v.listeners.clear();
  v.listeners.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& l = j[i];
    if (!l.is_object() || !l.contains("target") || !l.contains("method") || !l["method"].is_string())
      throw DataError("[" + std::to_string(i) + "]: expected {\"target\": path, \"method\": \"Type.Method\"}");
    std::string m = l["method"].get<std::string>();
    auto dot = m.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == m.size())
      throw DataError("[" + std::to_string(i) + "]: method must read \"Component.Method\", got \"" + m + "\"");
    EventListener& e = v.listeners[i];
    e.component = m.substr(0, dot);
    e.method = m.substr(dot + 1);
    const TypeInfo* t = Registry::Find(e.component);
    if (!t) throw DataError("[" + std::to_string(i) + "]: unknown component type '" + e.component + "'");
    if (!t->FindMethod(e.method))
      throw DataError("[" + std::to_string(i) + "]: " + e.component + " has no method '" + e.method + "'");
    if (l.contains("arg")) e.arg = l["arg"];
    ReadObjectRef(l["target"], e.target, c);
  }
}

json Codec<EventList>::Write(const EventList& v, SaveContext& c) {
  json a = json::array();
  for (auto& l : v.listeners) {
    json o{{"target", WriteObjectRef(l.target.get(), c)}, {"method", l.component + "." + l.method}};
    if (!l.arg.is_null()) o["arg"] = l.arg;
    a.push_back(o);
  }
  return a;
}

void EventList::Invoke(const json& dynamicArg) const {
  if (guard_.running) {
    if (!guard_.warned) {
      guard_.warned = true;
      std::string first;
      if (!listeners.empty()) {
        const EventListener& l = listeners.front();
        first = " (first listener " + l.component + "." + l.method + " on '" +
                (l.target ? l.target->Path() : std::string("?")) + "')";
      }
      Log::Error("an event list was started again by one of its own listeners" + first +
                 "; the repeated run is skipped");
    }
    return;
  }
  guard_.running = true;
  struct Reset {
    Guard& g;
    ~Reset() { g.running = false; }
  } reset{guard_};
  // Copy: a listener may change this list.
  auto ls = listeners;
  for (auto& l : ls) {
    GameObject* o = l.target.get();
    if (!o) continue;
    Component* c = o->GetComponent(l.component);
    if (!c) {
      Log::Warning("event target '" + o->Path() + "' has no " + l.component +
                   " (check the listener's target in the scene)");
      continue;
    }
    Registry::Call(*c, l.method, l.arg.is_null() ? dynamicArg : l.arg);
  }
  auto code = codeListeners;
  for (auto& f : code) f(dynamicArg);
}

}  // namespace vt
