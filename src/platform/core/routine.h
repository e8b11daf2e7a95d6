// Timed routines on C++20 coroutines. A routine's first step runs inside the
// call that starts it; it then waits seconds or one frame and is resumed by the
// world's scheduler. Routines may await other routines (they run nested).
//
// Hand-offs never use symmetric transfer: with g++ 12 that is not a tail call
// at -O0 or under ASan and long chains overflow the stack. await_suspend
// returns bool and the scheduler resumes frames in a plain loop instead.
#pragma once

#include <exception>
#include <utility>

#include "platform/core/coroutine_shim.h"

namespace vt {

class Routine {
 public:
  struct promise_type;
  using Handle = co::coroutine_handle<promise_type>;

  // What the innermost running frame is waiting for.
  enum class WaitKind { None, Seconds, Frame, Child };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0;
    Handle child;   // awaited nested routine
    Handle parent;  // who awaits us

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool valid() const { return bool(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // co_await OtherRoutine(): runs the child nested; the parent resumes when it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    template <class P>
    bool await_suspend(co::coroutine_handle<P> parent) noexcept {
      child.resume();  // first step runs now
      if (DeepDone(child)) {
        child.destroy();
        child = {};
        return false;  // finished at once: no suspension
      }
      parent.promise().wait = WaitKind::Child;
      parent.promise().child = child;
      child.promise().parent = Handle::from_address(parent.address());
      return true;
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

  // True when the routine and all it awaits are finished.
  static bool DeepDone(Handle h) { return h.done(); }

 private:
  void Destroy() {
    if (h_) {
      DestroyChain(h_);
      h_ = {};
    }
  }

 public:
  // Destroys a frame and every nested child it awaits.
  static void DestroyChain(Handle h) {
    while (h) {
      Handle c = h.promise().wait == WaitKind::Child ? h.promise().child : Handle{};
      h.destroy();
      h = c;
    }
  }

 private:
  Handle h_;
};

// co_await WaitSeconds(t): resumes on the first frame at which t seconds have passed.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = Routine::WaitKind::Seconds;
    h.promise().seconds = seconds;
    return true;
  }
  void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = Routine::WaitKind::Frame;
    return true;
  }
  void await_resume() const noexcept {}
};

}  // namespace vt
