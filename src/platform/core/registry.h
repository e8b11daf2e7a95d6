// The registry of component types: for each, the fields scene data may set and
// the methods callable by name (scheduled calls, event lists, clip events,
// controls and the headless runner's `call`).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/codec.h"

namespace vt {

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const json&, LoadContext&)> read;
  std::function<void(const Component&, json& out, SaveContext&)> write;  // replaces `out`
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
  static bool Call(Component& c, const std::string& method);  // with a null argument
  static bool Call(Component& c, const std::string& method, const json& arg);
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
                            [member](const Component& c, json& out, SaveContext& ctx) {
                              Codec<M>::Write(static_cast<const T&>(c).*member, out, ctx);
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
      if (!IsNull(j)) {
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
