// Easing curves of the tween library. A switch, not a table of function
// pointers: the tween pass calls this for every tween every frame.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace vt {

enum class Ease : int32_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,  // the default of every tween
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
};

// Maps progress p in [0, 1] to eased progress; Back curves overshoot [0, 1].
inline float EaseValue(Ease e, float p) {
  constexpr float kBack = 1.70158f;
  switch (e) {
    case Ease::Linear:
      return p;
    case Ease::InSine:
      return 1 - std::cos(p * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(p * kPi * 0.5f);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * p) - 1);
    case Ease::InQuad:
      return p * p;
    case Ease::OutQuad:
      return p * (2 - p);
    case Ease::InOutQuad:
      return p < 0.5f ? 2 * p * p : -1 + (4 - 2 * p) * p;
    case Ease::InCubic:
      return p * p * p;
    case Ease::OutCubic: {
      float q = p - 1;
      return q * q * q + 1;
    }
    case Ease::InOutCubic: {
      if (p < 0.5f) return 4 * p * p * p;
      float q = 2 * p - 2;
      return 0.5f * q * q * q + 1;
    }
    case Ease::InBack:
      return p * p * ((kBack + 1) * p - kBack);
    case Ease::OutBack: {
      float q = p - 1;
      return q * q * ((kBack + 1) * q + kBack) + 1;
    }
    case Ease::InOutBack: {
      constexpr float s = kBack * 1.525f;
      float q = p * 2;
      if (q < 1) return 0.5f * (q * q * ((s + 1) * q - s));
      q -= 2;
      return 0.5f * (q * q * ((s + 1) * q + s) + 2);
    }
  }
  return p * (2 - p);
}

}  // namespace vt

VT_ENUM_NAMES(vt::Ease, "Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad", "InOutQuad", "InCubic",
              "OutCubic", "InOutCubic", "InBack", "OutBack", "InOutBack");
