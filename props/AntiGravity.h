#pragma once
// Floating props: a physics object pulled up to a ceiling height where it hovers
// and tumbles, with a short upward push that ignores the ceiling, and the two
// triggers that start them (a click on the object, the space key).
#include "engine/Engine.h"
#include "engine/Prelude.h"

namespace rb { class Rigidbody; }
using rb::Rigidbody;

class AntiGravity : public Component {
  RB_COMPONENT(AntiGravity)

 public:
  float MaxFloatingPosition = 0.0f;
  float AntiGravityStrength = 10.0f;
  Vector3 AntiGravityDirection{0, 1, 0};
  float RandomRotationStrength = 3.0f;
  bool AntiGravitate = true;
  float DownwardStrength = 3.0f;
  Vector3 DownwardDirection{0, -1, 0};
  bool OnMaxPointStay = false;
  bool VerticalLock = true;
  float PushForceAmount = 1.0f;
  float PushForceIterations = 3.0f;

  // Reading tells whether a push is under way; writing starts one.
  bool StartPush() const { return _push; }
  void SetStartPush(bool value);

  // One push impulse along AntiGravityDirection.
  void PushForce();

  void Awake() override;
  void FixedUpdate() override;

  Rigidbody* body() const;
  float pushStepsLeft() const { return pushI; }
  float savedCeiling() const { return floatingPos; }

  static void Reflect(TypeBuilder<AntiGravity>& t);

 private:
  void PullUpwards();
  void Tumble();

  Handle<Rigidbody> rb;
  float pushI = 0.0f;
  float floatingPos = 0.0f;
  bool _push = false;
};

// Switches floating on when the object is clicked or tapped.
class ClickEnableAG : public Component {
  RB_COMPONENT(ClickEnableAG)

 public:
  void OnPointerDown() override;
  static void Reflect(TypeBuilder<ClickEnableAG>& t);
};

// Pushes the object's floater when the space key goes down.
class buttonInit : public Component {
  RB_COMPONENT(buttonInit)

 public:
  Handle<AntiGravity> antiGravity;

  void Start() override;
  void Update() override;
  static void Reflect(TypeBuilder<buttonInit>& t);
};
