// The coroutine library's names for the routines, wherever the standard library
// keeps them: <coroutine>, or <experimental/coroutine> in a libc++ older than 14
// (the web build's), whose names are the same under std::experimental.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace vt::co {
namespace lib = std;
}  // namespace vt::co
#else
#include <experimental/coroutine>
namespace vt::co {
namespace lib = std::experimental;
}  // namespace vt::co
#endif

namespace vt::co {

template <class Promise = void>
using coroutine_handle = lib::coroutine_handle<Promise>;
using lib::noop_coroutine;
using lib::suspend_always;
using lib::suspend_never;

}  // namespace vt::co
