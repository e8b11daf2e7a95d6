// This frame's key presses.
#include "platform/input/key_input.h"

#include <algorithm>

#include "platform/core/world.h"

namespace vt {

KeyInput& KeyInput::Get() { return World::Get().Service<KeyInput>(); }

KeyInput::KeyInput() {
  World::Get().AddPhase(FramePhase::Input, [this](float) { ProcessFrame(); });
}

void KeyInput::ProcessFrame() {
  down_.swap(queue_);
  queue_.clear();
}

bool KeyInput::WentDown(KeyCode k) const { return std::find(down_.begin(), down_.end(), k) != down_.end(); }

bool Keyboard::GetKeyDown(KeyCode k) { return KeyInput::Get().WentDown(k); }

}  // namespace vt
