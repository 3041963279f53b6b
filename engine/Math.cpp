/*
 * Builds, converts, compares and interpolates rotations, and adds a few vector operations. Angles
 * are degrees at the interface and radians inside. Near-zero axes, directions and normals are
 * tested before dividing, so they give the identity, zero or the unchanged input instead of NaN.
 * SafeNormalize is the shared last step of most functions that produce a quaternion.
 */
#include "engine/Math.h"

#include <algorithm>

namespace rb {

// A quaternion holds half the angle: 90 degrees about Y gives half = 45 degrees and so (0, 0.707,
// 0, 0.707).
Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const float len = glm::length(axis);
  if (len < 1e-9f) return IdentityQuat();
  const Vector3 n = axis / len;
  const float half = degrees * math::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return Quat(n.x * s, n.y * s, n.z * s, std::cos(half));
}

Quaternion Euler(float xDeg, float yDeg, float zDeg) {
  return AngleAxis(yDeg, kVectorUp) * AngleAxis(xDeg, kVectorRight) * AngleAxis(zDeg, kVectorForward);
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod keeps the sign, so -90 becomes 270 above. A tiny negative such as -1e-6 plus 360 rounds
  // to exactly 360 in float, and this step brings it back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vector3 ToEulerDegrees(const Quaternion& qIn) {
  // Inverse of q = qy * qx * qz, read off the rotation matrix M = Ry * Rx * Rz.
  const Quaternion q = SafeNormalize(qIn);
  const glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
  const float m12 = m[2][1];              // row 1, col 2
  // Rounding can push the matrix entry slightly past 1, where asin would return NaN.
  const float sx = Clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Beyond about 89.2 degrees of pitch, cos(x) is so small that both atan2 calls would work on
  // near-zero arguments.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the whole yaw into y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(x * math::kRad2Deg), Wrap360(y * math::kRad2Deg), Wrap360(z * math::kRad2Deg)};
}

Vector3 Normalized(const Vector3& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : kVectorZero;
}

Vector2 Normalized(const Vector2& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vector2(0, 0);
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
  Vector3 f = Normalized(forwardIn);
  if (glm::length2(f) < 1e-12f) return IdentityQuat();
  // Up cross forward gives right in this frame: (0,1,0) x (0,0,1) = (1,0,0).
  Vector3 r = glm::cross(upIn, f);
  if (glm::length2(r) < 1e-12f) {
    // Forward parallel to up: pick any perpendicular right axis.
    r = glm::cross(std::fabs(f.y) < 0.9f ? kVectorUp : kVectorRight, f);
  }
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return SafeNormalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = Normalized(from), b = Normalized(to);
  const float d = glm::dot(a, b);
  if (d > 0.999999f) return IdentityQuat();
  // Opposite directions have a vanishing cross product, so any axis perpendicular to a serves for
  // the half turn; the second choice covers a lying along X.
  if (d < -0.999999f) {
    Vector3 axis = glm::cross(kVectorRight, a);
    if (glm::length2(axis) < 1e-6f) axis = glm::cross(kVectorUp, a);
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = glm::cross(a, b);
  // (a x b, 1 + a.b) is the half-angle quaternion before scaling: X to Y gives (0, 0, 1, 1), which
  // normalises to 90 degrees about Z. A zero input gives (0, 0, 0, 1), the identity.
  return SafeNormalize(Quat(c.x, c.y, c.z, 1.0f + d));
}

Quaternion SafeNormalize(const Quaternion& q) {
  const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Written as a negated comparison so that NaN also ends up in the identity branch.
  if (!(len2 > 1e-12f) || !std::isfinite(len2)) return IdentityQuat();
  const float inv = 1.0f / std::sqrt(len2);
  return Quat(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

Quaternion NLerp(const Quaternion& a, const Quaternion& bIn, float t) {
  t = Clamp01(t);
  Quaternion b = bIn;
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return SafeNormalize(Quat(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                            a.w + (b.w - a.w) * t));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SafeNormalize(glm::slerp(SafeNormalize(a), SafeNormalize(b), Clamp01(t)));
}

float AngleBetween(const Quaternion& a, const Quaternion& b) {
  // fabs treats q and -q as equal, and min keeps rounding from pushing acos out of its domain.
  const float d = std::min(std::fabs(glm::dot(SafeNormalize(a), SafeNormalize(b))), 1.0f);
  return 2.0f * std::acos(d) * math::kRad2Deg;
}

float Angle(const Vector3& a, const Vector3& b) {
  const float denom = std::sqrt(glm::length2(a) * glm::length2(b));
  if (denom < 1e-15f) return 0.0f;
  return std::acos(Clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * math::kRad2Deg;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) {
  const float n2 = glm::length2(n);
  if (n2 < 1e-12f) return v;
  // Dividing by the squared length means n need not be a unit vector.
  return v - n * (glm::dot(v, n) / n2);
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  const float len = glm::length(v);
  // The len > 0 test matters when maxLength is negative, where a zero vector would otherwise
  // divide by zero.
  return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}

}  // namespace rb
