// Sample-rate conversion of interleaved float stereo (band-limited, through libswresample).
#pragma once

#include <cstdint>
#include <vector>

namespace vt::audio {

// Converts `frames` interleaved stereo frames from inRate to outRate. The result holds
// about frames * outRate / inRate frames, with the filter's delay removed.
// Returns an empty vector (and logs) when the converter cannot be set up.
std::vector<float> ResampleStereo(const float* interleaved, int64_t frames, int inRate, int outRate);

}  // namespace vt::audio
