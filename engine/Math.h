#pragma once
// Vector and rotation helpers over GLM (single precision).
// World frame: Y up, Z forward, X right (left-handed). Quaternions are stored by
// GLM as (x, y, z, w); build them with Quat(x, y, z, w) to avoid GLM's (w, x, y, z)
// constructor order. Default-constructed vectors are zero and quaternions the
// identity (GLM_FORCE_CTOR_INIT is set for the whole build).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>

#include <cmath>
#include <limits>

namespace rb {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace math

inline Quaternion Quat(float x, float y, float z, float w) { return Quaternion(w, x, y, z); }
inline Quaternion IdentityQuat() { return Quat(0, 0, 0, 1); }

inline const Vector3 kVectorZero{0, 0, 0};
inline const Vector3 kVectorOne{1, 1, 1};
inline const Vector3 kVectorUp{0, 1, 0};
inline const Vector3 kVectorDown{0, -1, 0};
inline const Vector3 kVectorForward{0, 0, 1};
inline const Vector3 kVectorBack{0, 0, -1};
inline const Vector3 kVectorRight{1, 0, 0};
inline const Vector3 kVectorLeft{-1, 0, 0};

// Rotation of `degrees` about `axis` (axis need not be unit length).
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation about Z first, then X, then Y (q = qy * qx * qz), angles in degrees.
Quaternion Euler(float xDeg, float yDeg, float zDeg);
inline Quaternion Euler(const Vector3& deg) { return Euler(deg.x, deg.y, deg.z); }
// Euler angles in degrees, each in [0, 360), such that Euler(result) == q.
Vector3 ToEulerDegrees(const Quaternion& q);
// Rotation mapping +Z to `forward` and +Y (as close as possible) to `up`.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kVectorUp);
// Shortest rotation taking direction `from` to direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
inline Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
// Normalised linear interpolation; t is clamped to [0, 1].
Quaternion NLerp(const Quaternion& a, const Quaternion& b, float t);
// Spherical interpolation; t is clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Angle in degrees between two rotations.
float AngleBetween(const Quaternion& a, const Quaternion& b);
// Normalised copy; the identity when q has (near) zero length.
Quaternion SafeNormalize(const Quaternion& q);

inline Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }
inline float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
inline float Length(const Vector3& v) { return glm::length(v); }
inline float Length(const Vector2& v) { return glm::length(v); }
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
inline float Distance(const Vector2& a, const Vector2& b) { return glm::length(a - b); }
// Unit vector, or zero when the input is (near) zero.
Vector3 Normalized(const Vector3& v);
Vector2 Normalized(const Vector2& v);
// Angle in degrees between two directions, in [0, 180].
float Angle(const Vector3& a, const Vector3& b);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace rb
