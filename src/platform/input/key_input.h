// Keyboard presses for desktop conveniences (a frame-rate readout): backends
// queue presses, and at the input step of each frame they become this frame's
// "went down" set. Phones have no keys; nothing in the toy depends on them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/registry.h"

namespace vt {

enum class KeyCode : int32_t { None = 0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };

class KeyInput {
 public:
  // The current world's keyboard; made (and plugged into the frame) on first use.
  static KeyInput& Get();

  KeyInput();
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  // Fed by backends (a key press, repeats left out); delivered at the next input step.
  void KeyDown(KeyCode k) { queue_.push_back(k); }

  bool WentDown(KeyCode k) const;
  void ProcessFrame();

 private:
  std::vector<KeyCode> queue_;
  std::vector<KeyCode> down_;
};

class Keyboard {
 public:
  static bool GetKeyDown(KeyCode k);  // went down this frame
};

}  // namespace vt

VT_ENUM_NAMES(vt::KeyCode, "None", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12");
