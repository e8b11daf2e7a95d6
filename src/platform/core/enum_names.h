// Name tables for the 32-bit enumerations that data files and traces spell out.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace vt {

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

}  // namespace vt
