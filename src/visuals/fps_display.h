// A smoothed frame-rate readout in the top-left corner. It keeps smoothing
// while hidden, so it reads true the moment it is shown; F3 shows and hides it.
#pragma once

#include "common/types.h"

namespace vantor {

class FPSDisplay : public Component {
 public:
  static constexpr float kSmoothing = 0.1f;

  bool shown = false;  // off until asked for: a readout is for whoever tunes the toy

  void Update() override;
  void LateUpdate() override;

  void Toggle() { shown = !shown; }
  // The number the label shows: 1 / smoothed frame time, rounded up; 0 before any frame time is known.
  int Fps() const;
  std::string Label() const { return "FPS: " + std::to_string(Fps()); }
  float smoothed() const { return deltaTime; }

  static void Register(TypeBuilder<FPSDisplay>& t);

 private:
  float deltaTime = 0;
};

}  // namespace vantor
