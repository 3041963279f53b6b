#pragma once
// A dynamically typed value: what state-machine variables hold and what by-name
// field reads/writes and operation calls exchange.
#include <string>
#include <string_view>
#include <variant>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace rb {

class GameObject;

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, int, float, std::string, Vector2, Vector3, Quaternion,
                               Handle<GameObject>>;
  enum class Kind { None, Bool, Int, Float, String, Vector2, Vector3, Quaternion, Object };

  Value() = default;
  Value(bool v) : v_(v) {}
  Value(int v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(static_cast<float>(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const Vector2& v) : v_(v) {}
  Value(const Vector3& v) : v_(v) {}
  Value(const Quaternion& v) : v_(v) {}
  // Objects are held by handle: a value naming a destroyed object reads as none.
  Value(GameObject* v);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNone() const { return v_.index() == 0; }
  // Lenient conversions: numbers convert between each other and from bool;
  // strings parse as numbers where they can; anything else gives the fallback.
  bool AsBool(bool fallback = false) const;
  int AsInt(int fallback = 0) const;
  float AsFloat(float fallback = 0.0f) const;
  std::string AsString() const;
  Vector2 AsVector2() const;
  Vector3 AsVector3() const;
  Quaternion AsQuaternion() const;
  GameObject* AsObject() const;

  // Makes this a string value; a string value keeps its room (no allocation when it fits).
  void AssignString(std::string_view text);

  const Storage& storage() const { return v_; }
  bool operator==(const Value& o) const { return v_ == o.v_; }

  static const char* KindName(Kind kind);

 private:
  Storage v_;
};

}  // namespace rb
