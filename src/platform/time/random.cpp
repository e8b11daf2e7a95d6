// Random source and Perlin noise.
#include "platform/time/random.h"

#include <algorithm>
#include <array>

#include "platform/core/world.h"

namespace vt {

namespace {
// Each world draws from its own stream; a run seeds it (--seed) once the world exists.
struct RandomState {
  // Draws random numbers from one engine per world and computes 2D gradient noise. The Random
  // methods go through engine(), so a seed fixes the sequence that follows and each draw moves it
  // on for the other callers. PerlinNoise() stays off that stream: it reads a table shuffled from
  // a fixed seed.
  std::mt19937 engine{12345u};
};
}  // namespace

std::mt19937& Random::engine() {
  if (World::Exists()) return World::Get().Service<RandomState>().engine;
  static std::mt19937 outside(12345u);  // no world: a stream no world can see
  return outside;
}

void Random::InitState(uint32_t seed) { engine().seed(seed); }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // The distribution includes both ends, hence hi - 1: Range(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(lo, hi - 1)(engine());
}

float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(engine());
}

float Random::value() { return Range(0.0f, 1.0f); }

Vec3 Random::insideUnitSphere() {
  // Points of the cube outside the sphere are redrawn, which keeps the spread even; the number of
  // draws used therefore varies.
  for (;;) {
    Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (Vec3::Dot(p, p) <= 1.0f) return p;
  }
}

namespace {
const std::array<uint8_t, 512>& Perm() {
  static std::array<uint8_t, 512> p = [] {
    std::array<uint8_t, 256> base;
    for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
    std::mt19937 e(1234567u);  // fixed: noise is the same on every run
    std::shuffle(base.begin(), base.end(), e);
    std::array<uint8_t, 512> out;
    // Doubled so that the largest index in PerlinNoise(), 255 + 255 + 1 = 511, needs no wrapping.
    for (int i = 0; i < 512; ++i) out[i] = base[i & 255];
    return out;
  }();
  return p;
}
// Runs from 0 to 1 with zero slope at both ends, which hides the cell borders.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}
}  // namespace

float PerlinNoise(float x, float y) {
  auto& p = Perm();
  // The pattern repeats every 256 units, also below zero: -0.5 floors to -1, giving cell 255.
  int xi = static_cast<int>(std::floor(x)) & 255, yi = static_cast<int>(std::floor(y)) & 255;
  float xf = x - std::floor(x), yf = y - std::floor(y);
  float u = Fade(xf), v = Fade(yf);
  int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1], ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  float x1 = Lerp(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
  float x2 = Lerp(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
  float n = Lerp(x1, x2, v);  // about -1..1
  return Clamp01(n * 0.5f + 0.5f);
}

}  // namespace vt
