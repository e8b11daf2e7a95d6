// The type registry, calls by name, and running event lists.
#include "platform/core/registry.h"

#include <map>
#include <nlohmann/json.hpp>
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

bool Registry::Call(Component& c, const std::string& method) { return Call(c, method, json()); }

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

void EventList::Invoke() const { Invoke(json()); }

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
    Registry::Call(*c, l.method, l.arg ? *l.arg : dynamicArg);
  }
  auto code = codeListeners;
  for (auto& f : code) f(dynamicArg);
}

}  // namespace vt
