/*
 * Lifts a body with a steady force until it reaches a ceiling height, then holds it there or
 * presses it down again. The work is done in FixedUpdate, because forces act per physics step; the
 * click and key components only set a flag or request a push. A push works by raising the ceiling
 * to infinity for a few steps, with the real height kept in floatingPos until it is over.
 */
#include "props/AntiGravity.h"

#include "engine/Input.h"
#include "engine/Prelude.h"
#include "props/PhysicsSeam.h"

namespace {

// Position freeze flags of a body; setting a combination replaces every flag.
constexpr int kFreezeX = 2;
constexpr int kFreezeY = 4;
constexpr int kFreezeZ = 8;
constexpr int kFreezeXZ = kFreezeX | kFreezeZ;                 // 10
constexpr int kFreezeXYZ = kFreezeX | kFreezeY | kFreezeZ;     // 14

}  // namespace

void AntiGravity::Awake() {
  rb = GetComponent<Rigidbody>();
  // A floater is a physics object: give it a body when the scene forgot one.
  if (!rb) rb = gameObject()->AddComponent<Rigidbody>();
  SetUseGravity(*rb, true);
  floatingPos = MaxFloatingPosition;
}

void AntiGravity::FixedUpdate() {
  if (!rb) return;
  if (AntiGravitate) PullUpwards();
  // With PushForceIterations at 3, pushI runs 3, 2, 1 over three steps with one impulse each; the
  // fourth step finds 0, ends the push and restores the ceiling. A fractional count rounds up: 2.5
  // also gives three impulses.
  if (_push && pushI > 0) {
    PushForce();
    pushI -= 1;
    return;
  }
  _push = false;
  MaxFloatingPosition = floatingPos;
}

void AntiGravity::PullUpwards() {
  Transform& t = transform();
  // Sideways movement is frozen throughout; height is frozen too once the ceiling is reached. A
  // push lifts the ceiling to infinity, so this test then fails and Y is released.
  if (VerticalLock) {
    if (OnMaxPointStay && t.position().y >= MaxFloatingPosition) SetConstraints(*rb, kFreezeXYZ);
    else SetConstraints(*rb, kFreezeXZ);
  } else {
    // Only the X and Z bits are cleared, and the other flags stay: 14 becomes 4.
    int flags = GetConstraints(*rb);
    flags &= ~kFreezeZ;
    flags &= ~kFreezeX;
    SetConstraints(*rb, flags);
  }

  if (t.position().y < MaxFloatingPosition) {
    AddForce(*rb, AntiGravityDirection * AntiGravityStrength, /*impulse=*/false);
    Tumble();
  }
  // A body exactly at the ceiling counts as having reached it.
  if (t.position().y >= MaxFloatingPosition) {
    if (OnMaxPointStay) {
      SetConstraints(*rb, VerticalLock ? kFreezeXYZ : kFreezeY);
    } else {
      AddForce(*rb, DownwardDirection * DownwardStrength, /*impulse=*/false);
    }
    Tumble();
  }
}

// Turns by the same angle about all three of the object's own axes on each call, so the spin speed
// depends on the physics step rate.
void AntiGravity::Tumble() {
  const float r = RandomRotationStrength;
  transform().Rotate(Vector3(r, r, r), /*worldSpace=*/false);
}

Rigidbody* AntiGravity::body() const { return rb; }

void AntiGravity::PushForce() {
  if (!rb) return;
  AddForce(*rb, AntiGravityDirection * PushForceAmount, /*impulse=*/true);
}

// A request during a push is ignored; otherwise the infinite ceiling would be saved as the real
// one and the float height lost.
void AntiGravity::SetStartPush(bool value) {
  if (_push) return;
  _push = value;
  floatingPos = MaxFloatingPosition;
  MaxFloatingPosition = math::kInfinity;
  pushI = PushForceIterations;
}

void AntiGravity::Reflect(TypeBuilder<AntiGravity>& t) {
  t.Field("MaxFloatingPosition", &AntiGravity::MaxFloatingPosition);
  t.Field("AntiGravityStrength", &AntiGravity::AntiGravityStrength);
  t.Field("AntiGravityDirection", &AntiGravity::AntiGravityDirection);
  t.Field("RandomRotationStrength", &AntiGravity::RandomRotationStrength);
  t.Field("AntiGravitate", &AntiGravity::AntiGravitate);
  t.Field("DownwardStrength", &AntiGravity::DownwardStrength);
  t.Field("DownwardDirection", &AntiGravity::DownwardDirection);
  t.Field("OnMaxPointStay", &AntiGravity::OnMaxPointStay);
  t.Field("VerticalLock", &AntiGravity::VerticalLock);
  t.Field("PushForceAmount", &AntiGravity::PushForceAmount);
  t.Field("PushForceIterations", &AntiGravity::PushForceIterations);
  // The setter below is attached to the last registered field, so no other registration may come
  // between the two.
  t.Property("StartPush", [](const AntiGravity& a) { return a.StartPush(); });
  // Writable too: state machines start a push by setting it.
  t.info().fields.back().set = [](Component& c, const Value& v) {
    static_cast<AntiGravity&>(c).SetStartPush(v.AsBool());
    return true;
  };
  t.Method("PushForce", &AntiGravity::PushForce);
  t.Note("requires", "Rigidbody");
}

void ClickEnableAG::OnPointerDown() {
  if (auto* ag = GetComponent<AntiGravity>()) ag->AntiGravitate = true;
}

void ClickEnableAG::Reflect(TypeBuilder<ClickEnableAG>&) {}

void buttonInit::Start() { antiGravity = GetComponent<AntiGravity>(); }

void buttonInit::Update() {
  if (antiGravity && Input::GetKeyDown(KeyCode::Space)) antiGravity->SetStartPush(true);
}

void buttonInit::Reflect(TypeBuilder<buttonInit>& t) {
  t.Field("antiGravity", &buttonInit::antiGravity);
}
