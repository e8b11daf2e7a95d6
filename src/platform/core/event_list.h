// Event lists: parameterless listeners set per instance in data, fired in order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/load_context.h"

namespace vt {

// A list of parameterless listeners set per instance in data:
// [{"target": "Belt", "method": "VantorDriver.OpenDriver", "arg": ...}, ...].
struct EventListener {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  // Set only when the data gives one that is not null; without it the caller's
  // dynamic argument is passed. Held by pointer so that this header needs no
  // more than the declared JSON type.
  std::shared_ptr<const json> arg;
};

class EventList {
 public:
  std::vector<EventListener> listeners;
  std::vector<std::function<void(const json&)>> codeListeners;  // added at run time

  // A listener that leads back into the same list (a button whose click presses
  // itself) is not run again: the inner invocation is skipped, and the first
  // such skip of each list is logged.
  void Invoke() const;  // with a null dynamic argument
  void Invoke(const json& dynamicArg) const;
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

}  // namespace vt
