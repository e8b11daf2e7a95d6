// Look-ahead limiting in three steps per frame: the lowest gain any frame in the
// window needs (held for the whole window), a release that lets it rise slowly, and
// an average over the window that turns each drop into a ramp. Every value averaged
// for a frame comes from a window that contains that frame, so the ramp never
// overshoots; a final bound guards against rounding.
#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace vt::audio {

Limiter::Limiter(float ceiling, float releaseSeconds)
    : ceiling_(std::isfinite(ceiling) && ceiling > 0 ? ceiling : kDefaultCeiling),
      release_(releaseSeconds > 0 ? 1.0f - std::exp(-1.0f / (releaseSeconds * kMixRate)) : 1.0f) {
  Reset();
}

void Limiter::Reset() {
  pending_.fill(Pending{});
  smoothed_.fill(1.0f);
  smoothedSum_ = kWindow;
  minHead_ = minSize_ = 0;
  envelope_ = 1;
  frame_ = 0;
  gain_ = 1;
}

void Limiter::Process(float* io, int frames) {
  if (!io) return;
  for (int i = 0; i < frames; ++i) {
    float l = io[2 * i], r = io[2 * i + 1];
    if (!std::isfinite(l)) l = 0;
    if (!std::isfinite(r)) r = 0;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    const int slot = static_cast<int>(frame_ % kWindow);

    // The window's minimum: drop candidates that left it or that this one undercuts.
    if (minSize_ > 0 && minQueue_[minHead_].frame <= frame_ - kWindow) {
      minHead_ = (minHead_ + 1) % kWindow;
      --minSize_;
    }
    while (minSize_ > 0 && minQueue_[(minHead_ + minSize_ - 1) % kWindow].value >= need) --minSize_;
    minQueue_[(minHead_ + minSize_) % kWindow] = {frame_, need};
    ++minSize_;
    const float held = minQueue_[minHead_].value;

    envelope_ = std::min(held, envelope_ + (1.0f - envelope_) * release_);
    smoothedSum_ += static_cast<double>(envelope_) - smoothed_[slot];
    smoothed_[slot] = envelope_;

    // In goes this frame; out goes the oldest, kLookAheadFrames behind it.
    pending_[slot] = {l, r, need};
    const Pending out = pending_[(slot + 1) % kWindow];
    gain_ = std::min(static_cast<float>(smoothedSum_ / kWindow), out.need);
    io[2 * i] = std::clamp(out.left * gain_, -ceiling_, ceiling_);
    io[2 * i + 1] = std::clamp(out.right * gain_, -ceiling_, ceiling_);
    ++frame_;
  }
}

}  // namespace vt::audio
