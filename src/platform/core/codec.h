// Codecs: how each field type is read from scene data and written back, records
// (plain structs) included. The header sees JSON values only as declared: the
// templates below reach into a value through the helpers here, whose bodies
// (with every codec of a plain type) live in codec.cpp, so registering a type
// does not parse the whole JSON library.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/event_list.h"
#include "platform/core/load_context.h"

namespace vt {

// Read(const json&, T&, LoadContext&) and Write(const T&, json& out, SaveContext&),
// where Write replaces `out` with the value's data.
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
void WriteObjectRef(const GameObject* o, json& out, SaveContext& ctx);  // null for no object

// Numbers are range-checked before they are narrowed: a value the field cannot
// hold is refused, never wrapped or turned into infinity.
int ReadInt(const json& j);
float ReadFloat(const json& j);
double ReadDouble(const json& j);

// What the templates below need of a value.
bool IsNull(const json& j);
// An enumeration: its number, or one of `names` (value i is names[i]); -1 for
// an integer it has no value for.
int ReadEnum(const json& j, const char* const* names, size_t count);
// That integer: a warning where the context takes one (the field keeps `kept`),
// else a DataError.
void UnknownEnumNumber(const json& j, size_t count, const char* kept, LoadContext& ctx);
void WriteText(const char* text, json& out);
// Lists: the size (refusing anything else), an element, and appending to `out`
// once it is made an empty list.
size_t ListSize(const json& j);
const json& ListItem(const json& j, size_t i);
void MakeList(json& out);
json& AppendItem(json& list);  // a new null element
// Records: calls `field` for each key in order; `field` returns false for a key
// it does not know. A DataError from it is prefixed with ".key: ".
void ReadRecord(const json& j, const std::function<bool(const std::string& key, const json& value)>& field);
void MakeRecord(json& out);
json& RecordSlot(json& record, const std::string& key);

// The codecs of plain types, defined in codec.cpp.
#define VT_PLAIN_CODEC(...)                                           \
  template <>                                                         \
  struct Codec<__VA_ARGS__> {                                         \
    static void Read(const json& j, __VA_ARGS__& v, LoadContext&);    \
    static void Write(const __VA_ARGS__& v, json& out, SaveContext&); \
  };

VT_PLAIN_CODEC(bool)
VT_PLAIN_CODEC(int)
VT_PLAIN_CODEC(float)
VT_PLAIN_CODEC(double)
VT_PLAIN_CODEC(std::string)
VT_PLAIN_CODEC(json)
VT_PLAIN_CODEC(Vec2)
VT_PLAIN_CODEC(Vec3)
VT_PLAIN_CODEC(Color)  // [r,g,b(,a)] or "#RRGGBB(AA)"
VT_PLAIN_CODEC(Ref<GameObject>)
VT_PLAIN_CODEC(EventList)
#undef VT_PLAIN_CODEC

template <NamedEnum E>
struct Codec<E> {
  static void Read(const json& j, E& v, LoadContext& c) {
    auto& n = EnumNames<E>::names;
    int i = ReadEnum(j, n.data(), n.size());
    if (i < 0)
      UnknownEnumNumber(j, n.size(), EnumName(v), c);
    else
      v = static_cast<E>(i);
  }
  static void Write(const E& v, json& out, SaveContext&) { WriteText(EnumName(v), out); }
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
  static void Write(const Ref<T>& v, json& out, SaveContext& c) {
    WriteObjectRef(v ? v->gameObject() : nullptr, out, c);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Read(const json& j, std::vector<T>& v, LoadContext& c) {
    size_t n = ListSize(j);
    v.clear();
    v.resize(n);  // sized first: fix-ups keep element addresses
    for (size_t i = 0; i < n; ++i) {
      try {
        Codec<T>::Read(ListItem(j, i), v[i], c);
      } catch (const DataError& e) {
        throw DataError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  }
  static void Write(const std::vector<T>& v, json& out, SaveContext& c) {
    MakeList(out);
    for (auto& e : v) Codec<T>::Write(e, AppendItem(out), c);
  }
};

template <class T>
class RecordFields {
 public:
  struct F {
    std::string name;
    std::function<void(T&, const json&, LoadContext&)> read;
    std::function<void(const T&, json&, SaveContext&)> write;
  };
  template <class M>
  RecordFields& Field(const std::string& name, M T::*member) {
    fields.push_back({name, [member](T& t, const json& j, LoadContext& c) { Codec<M>::Read(j, t.*member, c); },
                      [member](const T& t, json& out, SaveContext& c) { Codec<M>::Write(t.*member, out, c); }});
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
    ReadRecord(j, [&](const std::string& key, const json& value) {
      bool found = false;
      for (auto& f : Info().fields)
        if (f.name == key) {
          f.read(v, value, c);
          found = true;
        }
      return found;
    });
  }
  static void Write(const T& v, json& out, SaveContext& c) {
    MakeRecord(out);
    for (auto& f : Info().fields) f.write(v, RecordSlot(out, f.name), c);
  }
};

}  // namespace vt
