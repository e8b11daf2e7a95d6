// Frame counting for virtual-time audio.
#include "platform/audio/mix_clock.h"

#include <algorithm>
#include <cmath>

namespace vt::audio {

int MixClock::FramesForStep(double dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return 0;
  const double owed = carry_ + dt * rate_;
  // 1/60 s * 48000 comes out a hair under 800 in doubles; the tolerance keeps it 800.
  const double whole = std::floor(owed + 1e-6);
  carry_ = std::max(0.0, owed - whole);
  total_ += static_cast<int64_t>(whole);
  return static_cast<int>(whole);
}

}  // namespace vt::audio
