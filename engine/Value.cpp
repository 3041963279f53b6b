/*
 * Converts a Value's stored variant into whatever type the caller asks for. Each accessor switches
 * on kind(), which is the variant's index cast to Kind, so the enum and the Storage list must keep
 * the same order. The bool, int and float accessors return the caller's fallback when a conversion
 * has no answer, while the vector and quaternion ones return zero or identity. Object reads go
 * through AsObject, which resolves the handle at every call.
 */
#include "engine/Value.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/GameObject.h"

namespace rb {

bool Value::AsBool(bool fallback) const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Int: return std::get<int>(v_) != 0;
    case Kind::Float: return std::get<float>(v_) != 0.0f;
    case Kind::String: {
      const auto& s = std::get<std::string>(v_);
      // Only these exact spellings count: "TRUE" or "2" gives the fallback.
      if (s == "true" || s == "True" || s == "1") return true;
      if (s == "false" || s == "False" || s == "0") return false;
      return fallback;
    }
    // An object that no longer resolves is false, not the fallback.
    case Kind::Object: return AsObject() != nullptr;
    default: return fallback;
  }
}

int Value::AsInt(int fallback) const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Int: return std::get<int>(v_);
    case Kind::Float: {
      // Truncated toward zero; beyond int range it saturates (a plain cast would be undefined).
      const float f = std::get<float>(v_);
      if (std::isnan(f)) return fallback;
      // The bound is 2^31 because a float cannot hold INT_MAX exactly.
      if (f >= 2147483648.0f) return INT_MAX;
      if (f <= -2147483648.0f) return INT_MIN;
      return static_cast<int>(f);
    }
    case Kind::String: {
      const auto& s = std::get<std::string>(v_);
      char* end = nullptr;
      // strtoll sets errno on overflow but never clears it, so an older error would reject good
      // text.
      errno = 0;
      const long long v = std::strtoll(s.c_str(), &end, 10);
      // The whole text must be one int: "42" gives 42, but "42px", "3.9" and "3000000000" give the
      // fallback. Out-of-range text does not saturate as floats do.
      const bool whole = end && *end == '\0' && !s.empty() && errno == 0 && v >= INT_MIN && v <= INT_MAX;
      return whole ? static_cast<int>(v) : fallback;
    }
    default: return fallback;
  }
}

float Value::AsFloat(float fallback) const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1.0f : 0.0f;
    case Kind::Int: return static_cast<float>(std::get<int>(v_));
    case Kind::Float: return std::get<float>(v_);
    case Kind::String: {
      const auto& s = std::get<std::string>(v_);
      char* end = nullptr;
      float v = std::strtof(s.c_str(), &end);
      // Text left over after the number, as in "1.5x", rejects it all.
      return (end && *end == '\0' && !s.empty()) ? v : fallback;
    }
    default: return fallback;
  }
}

void Value::AssignString(std::string_view text) {
  if (std::string* s = std::get_if<std::string>(&v_)) s->assign(text);
  else v_.emplace<std::string>(text);
}

std::string Value::AsString() const {
  if (const std::string* s = std::get_if<std::string>(&v_)) return *s;  // no stream for the common case
  std::ostringstream os;
  switch (kind()) {
    case Kind::None: return "";
    case Kind::Bool: return std::get<bool>(v_) ? "true" : "false";
    case Kind::Int: return std::to_string(std::get<int>(v_));
    // The stream's default precision is six significant digits, so 1234567.0f becomes
    // "1.23457e+06" and may not parse back to the same value.
    case Kind::Float: os << std::get<float>(v_); return os.str();
    case Kind::String: return std::get<std::string>(v_);
    case Kind::Vector2: { auto v = std::get<Vector2>(v_); os << "(" << v.x << ", " << v.y << ")"; return os.str(); }
    case Kind::Vector3: { auto v = std::get<Vector3>(v_); os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; return os.str(); }
    case Kind::Quaternion: { auto q = std::get<Quaternion>(v_); os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")"; return os.str(); }
    case Kind::Object: { auto* o = AsObject(); return o ? o->name : "null"; }
  }
  return "";
}

Vector2 Value::AsVector2() const {
  if (kind() == Kind::Vector2) return std::get<Vector2>(v_);
  // Drops z, so (1, 2, 3) gives (1, 2).
  if (kind() == Kind::Vector3) { auto v = std::get<Vector3>(v_); return {v.x, v.y}; }
  return {0, 0};
}

Vector3 Value::AsVector3() const {
  if (kind() == Kind::Vector3) return std::get<Vector3>(v_);
  if (kind() == Kind::Vector2) { auto v = std::get<Vector2>(v_); return {v.x, v.y, 0}; }
  return {0, 0, 0};
}

Quaternion Value::AsQuaternion() const {
  return kind() == Kind::Quaternion ? std::get<Quaternion>(v_) : IdentityQuat();
}

Value::Value(GameObject* v) : v_(Handle<GameObject>(v)) {}

GameObject* Value::AsObject() const {
  // std::get throws on the wrong alternative, so the kind is checked first.
  if (kind() != Kind::Object) return nullptr;
  return std::get<Handle<GameObject>>(v_).Get();
}

const char* Value::KindName(Kind kind) {
  switch (kind) {
    case Kind::None: return "none";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Float: return "float";
    case Kind::String: return "string";
    case Kind::Vector2: return "Vector2";
    case Kind::Vector3: return "Vector3";
    case Kind::Quaternion: return "Quaternion";
    case Kind::Object: return "GameObject";
  }
  // Reached only by a number outside the enum.
  return "?";
}

}  // namespace rb
