// Codecs: how each field type is read from scene data and written back, records
// (plain structs) included.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/event_list.h"
#include "platform/core/load_context.h"

namespace vt {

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

}  // namespace vt
