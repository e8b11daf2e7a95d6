// Codec bodies: the plain types, engine types, object references and event
// lists, the helpers the codec templates call, and the data limits.
#include "platform/core/codec.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/registry.h"

namespace vt {

// ---------------------------------------------------------------- data limits

bool DataDeeperThan(const json& j, int limit) {
  // An explicit stack instead of recursion, so that deeply nested data cannot exhaust the call
  // stack in the very check meant to catch it. The root list or record is level 1 and plain values
  // add none: [[1]] is deeper than 1 but not deeper than 2.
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

// A short text of a value for error messages, so that one bad field cannot fill the log with a
// whole document.
std::string Preview(const json& j) {
  constexpr size_t kMaxText = 60;
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() <= kMaxText) return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    // The cut counts bytes and may split a UTF-8 character. The `replace` handler puts a
    // replacement character there, where the default one would throw and hide the real error.
    return json(s.substr(0, kMaxText)).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
  }
  if (j.is_structured()) {
    // Small, shallow values read best as written; anything else by its size.
    if (j.size() <= 8 && !DataDeeperThan(j, 4)) {
      // The size and depth tests come first to avoid writing out a big tree only to drop it.
      // [1,2,3] is shown as it is; a list of nine numbers reads "a list of 9 values".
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

// ---------------------------------------------------------------- numbers

double ReadDouble(const json& j) {
  if (!j.is_number()) throw DataError("expected a number, got " + Preview(j));
  double d = j.get<double>();
  if (!std::isfinite(d)) throw DataError("expected a finite number, got " + Preview(j));
  return d;
}

float ReadFloat(const json& j) {
  double d = ReadDouble(j);
  // Checked while still a double, since converting a value beyond float's range is undefined. 1e39
  // is refused here though ReadDouble accepts it.
  if (std::fabs(d) > FLT_MAX) throw DataError("number out of range: " + Preview(j));
  return static_cast<float>(d);
}

int ReadInt(const json& j) {
  // Goes by how the number is stored, not its value: 3.0 is a floating-point number and is
  // refused.
  if (!j.is_number_integer()) throw DataError("expected an integer, got " + Preview(j));
  // The library keeps integers as signed or unsigned 64-bit, and each kind is compared in its own
  // type. Read as signed, 18446744073709551615 would turn into -1 and pass.
  if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT_MAX)
                             : j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX)
    throw DataError("integer out of range: " + Preview(j));
  return static_cast<int>(j.get<int64_t>());
}

// ---------------------------------------------------------------- codecs

void Codec<bool>::Read(const json& j, bool& v, LoadContext&) {
  // 0 and 1 are not taken for booleans. Here as in the other plain codecs, `v` is assigned after
  // the checks, so a refused value leaves it as it was.
  if (!j.is_boolean()) throw DataError("expected a boolean, got " + Preview(j));
  v = j.get<bool>();
}
void Codec<int>::Read(const json& j, int& v, LoadContext&) { v = ReadInt(j); }
void Codec<float>::Read(const json& j, float& v, LoadContext&) { v = ReadFloat(j); }
void Codec<double>::Read(const json& j, double& v, LoadContext&) { v = ReadDouble(j); }
void Codec<std::string>::Read(const json& j, std::string& v, LoadContext&) {
  if (!j.is_string()) throw DataError("expected a string, got " + Preview(j));
  v = j.get<std::string>();
}
void Codec<json>::Read(const json& j, json& v, LoadContext&) { v = j; }

void Codec<bool>::Write(const bool& v, json& out, SaveContext&) { out = v; }
void Codec<int>::Write(const int& v, json& out, SaveContext&) { out = v; }
void Codec<float>::Write(const float& v, json& out, SaveContext&) { out = v; }
void Codec<double>::Write(const double& v, json& out, SaveContext&) { out = v; }
void Codec<std::string>::Write(const std::string& v, json& out, SaveContext&) { out = v; }
void Codec<json>::Write(const json& v, json& out, SaveContext&) { out = v; }
void Codec<Vec2>::Write(const Vec2& v, json& out, SaveContext&) { out = json::array({v.x, v.y}); }
void Codec<Vec3>::Write(const Vec3& v, json& out, SaveContext&) { out = json::array({v.x, v.y, v.z}); }
// Colours are written as four numbers, even those that were read from #RRGGBB text.
void Codec<Color>::Write(const Color& v, json& out, SaveContext&) { out = json::array({v.r, v.g, v.b, v.a}); }

void Codec<Ref<GameObject>>::Read(const json& j, Ref<GameObject>& v, LoadContext& c) { ReadObjectRef(j, v, c); }
void Codec<Ref<GameObject>>::Write(const Ref<GameObject>& v, json& out, SaveContext& c) {
  WriteObjectRef(v.get(), out, c);
}

static float Num(const json& j) { return ReadFloat(j); }

void Codec<Vec2>::Read(const json& j, Vec2& v, LoadContext&) {
  if (!j.is_array() || j.size() != 2) throw DataError("expected [x, y], got " + Preview(j));
  // Both numbers are read before the assignment, so a bad second one does not leave `v` half
  // changed.
  v = {Num(j[0]), Num(j[1])};
}

void Codec<Vec3>::Read(const json& j, Vec3& v, LoadContext&) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) throw DataError("expected [x, y, z], got " + Preview(j));
  // Two numbers are accepted as a point with z 0; writing it back gives three.
  v = {Num(j[0]), Num(j[1]), j.size() == 3 ? Num(j[2]) : 0.0f};
}

// Takes hex text, with or without the '#', or a list of three or four numbers. "#FF8000" becomes
// 1, 128/255 (about 0.502), 0 and alpha 1. Numbers in a list are used as they stand, neither
// divided by 255 nor limited to 0..1.
void Codec<Color>::Read(const json& j, Color& v, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) throw DataError("expected #RRGGBB or #RRGGBBAA, got " + Preview(j));
    // Reads the i-th pair of digits. stoi stops without complaint at the first character it cannot
    // use, so "1G" would read as 1; requiring both characters to be used up catches that. When it
    // finds no digit it throws, and used = 0 leads to the same error.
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

// Works in two steps, because the target may not exist yet while data is being read: the path is
// checked for form now, and a fixup looks the object up later. Until the fixups run the reference
// is empty, and both `out` and `ctx` must stay at the same address, since the fixup keeps pointers
// to them.
void ReadObjectRef(const json& j, Ref<GameObject>& out, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
  std::string path = RefPath(j);
  Ref<GameObject>* slot = &out;
  // Copied, so that a failing fixup names the place where the reference was read, whatever
  // ctx.where holds by then.
  std::string where = ctx.where;
  ctx.fixups.push_back([slot, path, where, &ctx] {
    GameObject* o = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (!o) throw DataError(where + ": no object at path '" + path + "'");
    *slot = Ref<GameObject>(o);
  });
}

// Like ReadObjectRef, but the fixup goes on to pick a component of the object. A bare path, or a
// record without "component", searches by the field's own type `want`; {"object": path,
// "component": name} searches by the registered name.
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
    // The first live match in the object's component order wins, so with two of the same type the
    // earlier one is taken.
    for (auto& c : o->components())
      if (!c->destroyed() && t->isInstance(c.get())) {
        *slot = Ref<Component>(c.get());
        return;
      }
    throw DataError(where + ": object '" + path + "' has no " + t->name);
  });
}

// An empty reference is written as null, which the readers take back as empty. A save can supply
// its own paths through ctx.pathOf; otherwise the object's Path() is used.
void WriteObjectRef(const GameObject* o, json& out, SaveContext& ctx) {
  if (!o)
    out = nullptr;
  else
    out = json{{"object", ctx.pathOf ? ctx.pathOf(o) : o->Path()}};
}

void Codec<EventList>::Read(const json& j, EventList& v, LoadContext& c) {
  if (!j.is_array()) throw DataError("expected a list of listeners, got " + Preview(j));
  v.listeners.clear();
  // Sized once before the loop. ReadObjectRef keeps the address of each listener's target for its
  // fixup, so growing the vector item by item would move the listeners and leave those pointers
  // dangling. For the same reason the list must not be resized before the fixups have run.
  v.listeners.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& l = j[i];
    if (!l.is_object() || !l.contains("target") || !l.contains("method") || !l["method"].is_string())
      throw DataError("[" + std::to_string(i) + "]: expected {\"target\": path, \"method\": \"Type.Method\"}");
    std::string m = l["method"].get<std::string>();
    // Splits at the first dot: "Door.Open" gives component "Door" and method "Open". "Open",
    // ".Open" and "Door." are refused.
    auto dot = m.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == m.size())
      throw DataError("[" + std::to_string(i) + "]: method must read \"Component.Method\", got \"" + m + "\"");
    EventListener& e = v.listeners[i];
    e.component = m.substr(0, dot);
    e.method = m.substr(dot + 1);
    // Type and method are looked up while loading, so a misspelt name fails here with its list
    // index and not when the event fires.
    const TypeInfo* t = Registry::Find(e.component);
    if (!t) throw DataError("[" + std::to_string(i) + "]: unknown component type '" + e.component + "'");
    if (!t->FindMethod(e.method))
      throw DataError("[" + std::to_string(i) + "]: " + e.component + " has no method '" + e.method + "'");
    // A null argument is the same as none, which is why Write leaves "arg" out when there is none.
    if (l.contains("arg") && !l["arg"].is_null()) e.arg = std::make_shared<const json>(l["arg"]);
    ReadObjectRef(l["target"], e.target, c);
  }
}

void Codec<EventList>::Write(const EventList& v, json& out, SaveContext& c) {
  out = json::array();
  for (auto& l : v.listeners) {
    json o = json::object();
    o["method"] = l.component + "." + l.method;
    WriteObjectRef(l.target.get(), o["target"], c);
    if (l.arg) o["arg"] = *l.arg;
    out.push_back(o);
  }
}

// ---------------------------------------------------------------- for the codec templates

bool IsNull(const json& j) { return j.is_null(); }

// Unknown numbers and unknown names part ways: a number out of range returns -1, so the caller can
// keep a value and report it through UnknownEnumNumber, while an unknown name throws. With three
// names, 2 gives 2, and 3 or -1 gives -1. Names must match exactly, case included.
int ReadEnum(const json& j, const char* const* names, size_t count) {
  if (j.is_number_integer()) {
    bool known = j.is_number_unsigned() ? j.get<uint64_t>() < count
                                        : j.get<int64_t>() >= 0 && uint64_t(j.get<int64_t>()) < count;
    return known ? static_cast<int>(j.get<int64_t>()) : -1;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    for (size_t i = 0; i < count; ++i)
      if (s == names[i]) return static_cast<int>(i);
  }
  throw DataError("unknown value " + Preview(j) + " for an enumeration");
}

// Where the load has a warning hook, the problem is reported and loading goes on; without one it
// is an error. This only reports: keeping the value that `kept` describes is up to the caller.
void UnknownEnumNumber(const json& j, size_t count, const char* kept, LoadContext& ctx) {
  std::string what = "unknown value " + Preview(j) + " for an enumeration (0 to " + std::to_string(count - 1) + ")";
  if (!ctx.warn) throw DataError(what);
  ctx.warn(what + "; kept " + kept);
}

void WriteText(const char* text, json& out) { out = text; }

size_t ListSize(const json& j) {
  if (!j.is_array()) throw DataError("expected a list, got " + Preview(j));
  return j.size();
}

// No range check: `i` must be below what ListSize returned.
const json& ListItem(const json& j, size_t i) { return j[i]; }

// Makes an empty list show up as [] and not as null, which ListSize would refuse on reading.
void MakeList(json& out) { out = json::array(); }

// The returned slot is valid until the next append, which may move the list's items.
json& AppendItem(json& list) {
  list.push_back(nullptr);
  return list.back();
}

// Calls `field` for the keys present, so a missing key is not reported here. `field` returns false
// for a key it does not know, and that stops the load.
void ReadRecord(const json& j, const std::function<bool(const std::string& key, const json& value)>& field) {
  if (!j.is_object()) throw DataError("expected a record, got " + Preview(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool found = false;
    try {
      found = field(it.key(), it.value());
    } catch (const DataError& e) {
      // Each level puts its key in front, so the message shows the way down: a bad x inside pos
      // reads ".pos: .x: expected a number, got ...".
      throw DataError("." + it.key() + ": " + e.what());
    }
    if (!found) throw DataError("unknown record field '" + it.key() + "'");
  }
}

void MakeRecord(json& out) { out = json::object(); }

// Adds the key with a null value if it is not there yet, for the caller to fill.
json& RecordSlot(json& record, const std::string& key) { return record[key]; }

}  // namespace vt
