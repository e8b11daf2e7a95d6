// Chance: a seedable random source and 2D Perlin noise.
#pragma once

#include <cstdint>
#include <random>

#include "platform/core/math.h"

namespace vt {

// Draws from the current world's stream (seeded 12345 until InitState).
class Random {
 public:
  static void InitState(uint32_t seed);
  static int Range(int minInclusive, int maxExclusive);  // max <= min gives min
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static Vec3 insideUnitSphere();
  static std::mt19937& engine();
};

// Classic gradient noise in [0, 1], smooth in x and y.
float PerlinNoise(float x, float y);

}  // namespace vt
