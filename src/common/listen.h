// Binding a component's method, from code, to the change list of a control.
#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/core/event_list.h"
#include "platform/core/ref.h"

namespace vantor {

// Adds `fn` of `c` to `list`; returns the id for RemoveListener. It runs only
// while the component lives, and only for a value of its parameter's kind (a
// toggle sends booleans, a slider numbers).
template <class C, class T>
int ListenWhileAlive(vt::EventList& list, C* c, void (C::*fn)(T)) {
  return list.AddListener([self = vt::Ref<C>(c), fn](const vt::json& v) {
    C* o = self.get();
    const bool fits = std::is_same_v<T, bool> ? v.is_boolean() : v.is_number();
    if (o && fits) (o->*fn)(v.get<T>());
  });
}

}  // namespace vantor
