// Quaternion conversions.
#include "platform/core/math.h"

namespace vt {

static float Wrap360(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0;
  return d;
}

// Inverse of Euler(): rotation = Ry * Rx * Rz.
Vec3 Quat::ToEuler() const {
  // Rotation matrix elements needed for the Y·X·Z order.
  float m12 = 2 * (y * z - w * x);  // row 1, col 2
  float sx = -m12;
  sx = std::clamp(sx, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ex = std::asin(sx);
    float m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
    float m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    float m01 = 2 * (x * y - w * z), m00 = 1 - 2 * (y * y + z * z);
    ey = 0;
    ez = std::atan2(-m01, m00);
  }
  return {Wrap360(ex * kRad2Deg), Wrap360(ey * kRad2Deg), Wrap360(ez * kRad2Deg)};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  float d = Dot(a, b);
  if (d < 0) {  // shortest way
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    float n = std::sqrt(Dot(r, r));
    return {r.x / n, r.y / n, r.z / n, r.w / n};
  }
  float th = std::acos(d), s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace vt
