#pragma once
// Where a stick value is drawn: scaled about the origin transform by the
// origin's local scale and the knob's size, so a full deflection puts the knob
// at the rim of the drawn area.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Prelude.h"

namespace Nubbly {

inline Vector3 DrawnStickPosition(const Transform& origin, const Transform& knob, Vector2 p, float z) {
  const Vector3 o = origin.position();
  const Vector3 so = origin.localScale();
  const Vector3 sk = knob.localScale();
  return Vector3(o.x + so.x * p.x * (sk.x + 1.0f), o.y + so.y * p.y * (sk.y + 1.0f), z);
}

inline bool SamePoint3(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

}  // namespace Nubbly
