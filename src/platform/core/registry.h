// The registry of component types: for each, the fields scene data may set and
// the methods callable by name (scheduled calls, event lists, clip events,
// controls and the headless runner's `call`).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"

namespace vt {

using json = nlohmann::json;

// ---------------------------------------------------------------- load context

// Thrown by codecs while reading data; the loader turns it into one message
// naming the file, the object and the field.
struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a loader logs a fault that no type check foresaw (a library exception
// caught at its edge). Never expected: the fuzz targets count it as a finding.
inline constexpr const char* kUnreadableData = "unreadable data";

// References in data are object paths; they are resolved once the whole tree
// exists, so the reader queues fix-ups.
struct LoadContext {
  std::function<GameObject*(const std::string& path)> findObject;
  std::vector<std::function<void()>> fixups;
  std::string where;  // "object 'X', field 'y'", for messages raised by fix-ups
};

// Data never nests deeper than this (lists and records, counted together):
// far above any real scene, and low enough that every walk over a value,
// copies and messages included, stays well inside the stack.
constexpr int kMaxDataDepth = 1000;

// True when `j` nests more than `limit` levels; walks without recursion.
bool DataDeeperThan(const json& j, int limit = kMaxDataDepth);

// A value as a message shows it: numbers, booleans and short strings as
// written, long strings cut, lists and records by their size only.
std::string Preview(const json& j);

struct SaveContext {
  std::function<std::string(const GameObject*)> pathOf;  // null-safe
};

// ---------------------------------------------------------------- enums

// Name tables for 32-bit enumerations. Specialise with VT_ENUM_NAMES.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::names;
};

template <NamedEnum E>
const char* EnumName(E e) {
  auto& n = EnumNames<E>::names;
  auto i = static_cast<size_t>(e);
  return i < n.size() ? n[i] : "?";
}

template <NamedEnum E>
bool EnumFromName(std::string_view s, E& out) {
  auto& n = EnumNames<E>::names;
  for (size_t i = 0; i < n.size(); ++i)
    if (s == n[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}

// Enumerators numbered 0, 1, 2, ... in the order given.
#define VT_ENUM_NAMES(E, ...)                       \
  template <>                                       \
  struct vt::EnumNames<E> {                         \
    static constexpr std::array names{__VA_ARGS__}; \
  }

// ---------------------------------------------------------------- event lists

// A list of parameterless listeners set per instance in data:
// [{"target": "Belt", "method": "VantorDriver.OpenDriver", "arg": ...}, ...].
struct EventListener {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  json arg;  // null: none (or the caller's dynamic argument)
};

class EventList {
 public:
  std::vector<EventListener> listeners;
  std::vector<std::function<void(const json&)>> codeListeners;  // added at run time

  // A listener that leads back into the same list (a button whose click presses
  // itself) is not run again: the inner invocation is skipped, and the first
  // such skip of each list is logged.
  void Invoke(const json& dynamicArg = nullptr) const;
  // Returns an id for RemoveListener (ids start at 1).
  int AddListener(std::function<void(const json&)> f) {
    codeListeners.push_back(std::move(f));
    codeListenerIds_.push_back(++nextListenerId_);
    return nextListenerId_;
  }
  void RemoveListener(int id) {
    for (size_t i = 0; i < codeListenerIds_.size() && i < codeListeners.size(); ++i)
      if (codeListenerIds_[i] == id) {
        codeListenerIds_.erase(codeListenerIds_.begin() + std::ptrdiff_t(i));
        codeListeners.erase(codeListeners.begin() + std::ptrdiff_t(i));
        return;
      }
  }
  void RemoveAllListeners() {
    codeListeners.clear();
    codeListenerIds_.clear();
  }
  bool empty() const { return listeners.empty() && codeListeners.empty(); }

 private:
  std::vector<int> codeListenerIds_;  // parallel to codeListeners
  int nextListenerId_ = 0;
  // Per list, never copied with it.
  struct Guard {
    bool running = false;
    bool warned = false;
    Guard() = default;
    Guard(const Guard&) {}
    Guard& operator=(const Guard&) { return *this; }
  };
  mutable Guard guard_;
};

// ---------------------------------------------------------------- codecs

template <class T, class = void>
struct Codec;

// Records (plain structs) describe their fields in `static void Fields(RecordFields<T>&)`.
template <class T>
class RecordFields;

template <class T>
concept Record = requires(RecordFields<T>& f) {
  T::Fields(f);
};

template <class T>
concept ComponentType = std::is_base_of_v<Component, T>;

void ReadObjectRef(const json& j, Ref<GameObject>& out, LoadContext& ctx);
void ReadComponentRef(const json& j, Ref<Component>& out, const std::type_index& want, LoadContext& ctx);
json WriteObjectRef(const GameObject* o, SaveContext& ctx);

// Numbers are range-checked before they are narrowed: a value the field cannot
// hold is refused, never wrapped or turned into infinity.
int ReadInt(const json& j);
float ReadFloat(const json& j);
double ReadDouble(const json& j);

#define VT_SIMPLE_CODEC(T, read)                                      \
  template <>                                                         \
  struct Codec<T> {                                                   \
    static void Read(const json& j, T& v, LoadContext&) { v = read; } \
    static json Write(const T& v, SaveContext&) { return v; }         \
  };

VT_SIMPLE_CODEC(bool, j.is_boolean() ? j.get<bool>() : throw DataError("expected a boolean, got " + Preview(j)))
VT_SIMPLE_CODEC(int, ReadInt(j))
VT_SIMPLE_CODEC(float, ReadFloat(j))
VT_SIMPLE_CODEC(double, ReadDouble(j))
VT_SIMPLE_CODEC(std::string,
                j.is_string() ? j.get<std::string>() : throw DataError("expected a string, got " + Preview(j)))
#undef VT_SIMPLE_CODEC

template <>
struct Codec<json> {
  static void Read(const json& j, json& v, LoadContext&) { v = j; }
  static json Write(const json& v, SaveContext&) { return v; }
};

template <>
struct Codec<Vec2> {
  static void Read(const json& j, Vec2& v, LoadContext&);
  static json Write(const Vec2& v, SaveContext&) { return json::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
  static void Read(const json& j, Vec3& v, LoadContext&);
  static json Write(const Vec3& v, SaveContext&) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct Codec<Color> {
  static void Read(const json& j, Color& v, LoadContext&);  // [r,g,b(,a)] or "#RRGGBB(AA)"
  static json Write(const Color& v, SaveContext&) { return json::array({v.r, v.g, v.b, v.a}); }
};

template <NamedEnum E>
struct Codec<E> {
  static void Read(const json& j, E& v, LoadContext&) {
    if (j.is_number_integer()) {
      v = static_cast<E>(ReadInt(j));
      return;
    }
    if (!j.is_string() || !EnumFromName(j.get<std::string>(), v))
      throw DataError("unknown value " + Preview(j) + " for an enumeration");
  }
  static json Write(const E& v, SaveContext&) { return EnumName(v); }
};

template <>
struct Codec<Ref<GameObject>> {
  static void Read(const json& j, Ref<GameObject>& v, LoadContext& c) { ReadObjectRef(j, v, c); }
  static json Write(const Ref<GameObject>& v, SaveContext& c) { return WriteObjectRef(v.get(), c); }
};

template <ComponentType T>
struct Codec<Ref<T>> {
  static void Read(const json& j, Ref<T>& v, LoadContext& c) {
    // Resolve into a base handle, then narrow; Ref<T> and Ref<Component> share layout.
    auto* slot = &v;
    auto tmp = std::make_shared<Ref<Component>>();
    ReadComponentRef(j, *tmp, typeid(T), c);
    c.fixups.push_back([slot, tmp] { *slot = tmp->template As<T>(); });
  }
  static json Write(const Ref<T>& v, SaveContext& c) {
    if (!v) return nullptr;
    return WriteObjectRef(v->gameObject(), c);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Read(const json& j, std::vector<T>& v, LoadContext& c) {
    if (!j.is_array()) throw DataError("expected a list, got " + Preview(j));
    v.clear();
    v.resize(j.size());  // sized first: fix-ups keep element addresses
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        Codec<T>::Read(j[i], v[i], c);
      } catch (const DataError& e) {
        throw DataError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  }
  static json Write(const std::vector<T>& v, SaveContext& c) {
    json a = json::array();
    for (auto& e : v) a.push_back(Codec<T>::Write(e, c));
    return a;
  }
};

template <>
struct Codec<EventList> {
  static void Read(const json& j, EventList& v, LoadContext& c);
  static json Write(const EventList& v, SaveContext& c);
};

template <class T>
class RecordFields {
 public:
  struct F {
    std::string name;
    std::function<void(T&, const json&, LoadContext&)> read;
    std::function<json(const T&, SaveContext&)> write;
  };
  template <class M>
  RecordFields& Field(const std::string& name, M T::*member) {
    fields.push_back({name, [member](T& t, const json& j, LoadContext& c) { Codec<M>::Read(j, t.*member, c); },
                      [member](const T& t, SaveContext& c) { return Codec<M>::Write(t.*member, c); }});
    return *this;
  }
  std::vector<F> fields;
};

template <Record T>
struct Codec<T> {
  static const RecordFields<T>& Info() {
    static RecordFields<T> f = [] {
      RecordFields<T> r;
      T::Fields(r);
      return r;
    }();
    return f;
  }
  static void Read(const json& j, T& v, LoadContext& c) {
    if (!j.is_object()) throw DataError("expected a record, got " + Preview(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool found = false;
      for (auto& f : Info().fields)
        if (f.name == it.key()) {
          try {
            f.read(v, it.value(), c);
          } catch (const DataError& e) {
            throw DataError("." + it.key() + ": " + e.what());
          }
          found = true;
        }
      if (!found) throw DataError("unknown record field '" + it.key() + "'");
    }
  }
  static json Write(const T& v, SaveContext& c) {
    json o = json::object();
    for (auto& f : Info().fields) o[f.name] = f.write(v, c);
    return o;
  }
};

// ---------------------------------------------------------------- types

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const json&, LoadContext&)> read;
  std::function<json(const Component&, SaveContext&)> write;
};

struct MethodInfo {
  std::string name;
  bool takesArg = false;
  bool isRoutine = false;
  // Calls the method; a routine method is started as a routine of the component.
  std::function<void(Component&, const json& arg)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::type_index baseType = typeid(void);  // resolved lazily: registration order is free
  const TypeInfo* base() const;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component*)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* FindField(const std::string& n) const;
  const MethodInfo* FindMethod(const std::string& n) const;
  bool IsA(const TypeInfo* other) const;
};

class Registry {
 public:
  static TypeInfo& Add(const std::string& name, std::type_index t);
  static const TypeInfo* Find(const std::string& name);
  static const TypeInfo* Find(std::type_index t);
  static std::vector<const TypeInfo*> All();
  // Calls a registered method by name; false (and one error line) when unknown,
  // and when the same method of the same component is already running through
  // a call by name further up (a chain of data that leads back into itself).
  static bool Call(Component& c, const std::string& method, const json& arg = nullptr);
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class B>
  TypeBuilder& Base() {
    info_.baseType = typeid(B);
    return *this;
  }

  template <class M>
  TypeBuilder& Field(const std::string& name, M T::*member) {
    info_.fields.push_back({name,
                            [member](Component& c, const json& j, LoadContext& ctx) {
                              Codec<M>::Read(j, static_cast<T&>(c).*member, ctx);
                            },
                            [member](const Component& c, SaveContext& ctx) {
                              return Codec<M>::Write(static_cast<const T&>(c).*member, ctx);
                            }});
    return *this;
  }

  template <class R>
  TypeBuilder& Method(const std::string& name, R (T::*fn)()) {
    MethodInfo m{name, false, std::is_same_v<R, Routine>, nullptr};
    m.call = [fn](Component& c, const json&) {
      if constexpr (std::is_same_v<R, Routine>)
        c.StartCoroutine((static_cast<T&>(c).*fn)());
      else
        (static_cast<T&>(c).*fn)();
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  template <class R>
  TypeBuilder& Method(const std::string& name, R (T::*fn)() const) {
    info_.methods.push_back(
        {name, false, false, [fn](Component& c, const json&) { (void)(static_cast<T&>(c).*fn)(); }});
    return *this;
  }

  template <class R, class A>
  TypeBuilder& Method(const std::string& name, R (T::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    MethodInfo m{name, true, std::is_same_v<R, Routine>, nullptr};
    m.call = [fn, name](Component& c, const json& j) {
      Arg a{};
      if (!j.is_null()) {
        LoadContext ctx;
        Codec<Arg>::Read(j, a, ctx);
      }
      if constexpr (std::is_same_v<R, Routine>)
        c.StartCoroutine((static_cast<T&>(c).*fn)(a));
      else
        (static_cast<T&>(c).*fn)(a);
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(const char* name) {
    TypeInfo& info = Registry::Add(name, typeid(T));
    info.create = [] { return std::make_unique<T>(); };
    info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    TypeBuilder<T> b(info);
    T::Register(b);
  }
};

// In the component's .cpp: VT_REGISTER_COMPONENT(VantorDriver); with a
// `static void Register(vt::TypeBuilder<VantorDriver>&)` in the class.
#define VT_REGISTER_COMPONENT(T) static ::vt::ComponentRegistrar<T> vtRegistrar_##T(#T)

}  // namespace vt
