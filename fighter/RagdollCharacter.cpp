// The fighter's set-up, its frame and step routines, balance, locomotion and
// ragdoll mode switching. Strikes live in Strikes.cpp, special moves in
// SpecialMoves.cpp.
#include "fighter/RagdollCharacter.h"

#include <cmath>
#include <limits>

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "fighter/ConfigurableJointExtensions.h"

#include "engine/VirtualJoystick.h"

#if __has_include("combat/HandContact.h") && __has_include("combat/WeaponItem.h")
#include "combat/HandContact.h"
#include "combat/WeaponItem.h"
#define RB_HAVE_HAND_CONTACT 1
#endif

namespace {

using physics::ForceMode;
using physics::JointDrive;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Builds a preset the way every preset is built: from an all-zero drive, then
// its spring, its damper and an unlimited maximum force.
JointDrive MakeDrive(float spring, float damper) {
  JointDrive d{0, 0, 0};
  d.positionSpring = spring;
  d.positionDamper = damper;
  d.maximumForce = kInfinity;
  return d;
}

bool IsOpponentTag(const GameObject& o) { return o.CompareTag("Enemy") || o.CompareTag("Boss"); }

// Raw components of `t` with x replaced; never normalised here.
Quaternion WithX(const Quaternion& t, float x) { return Quat(x, t.y, t.z, t.w); }

VirtualJoystick* FindJoystick() {
  GameObject* stick = GameObject::FindWithTag("Joystick");
  return stick ? stick->GetComponent<VirtualJoystick>() : nullptr;
}
Vector2 DirectionOf(const VirtualJoystick* stick) { return stick->Direction(); }

// Order in which whole-body operations walk the physical parts.
constexpr int kPhysicalOrder[12] = {
    RagdollCharacter::kBody,          RagdollCharacter::kPelvis,        RagdollCharacter::kUpperRightArm,
    RagdollCharacter::kLowerRightArm, RagdollCharacter::kUpperLeftArm,  RagdollCharacter::kLowerLeftArm,
    RagdollCharacter::kUpperRightLeg, RagdollCharacter::kLowerRightLeg, RagdollCharacter::kRightFoot,
    RagdollCharacter::kUpperLeftLeg,  RagdollCharacter::kLowerLeftLeg,  RagdollCharacter::kLeftFoot};

}  // namespace

// --- Helpers.

GameObject* RagdollCharacter::Part(int index) const {
  return index < static_cast<int>(PlayerParts.size()) ? PlayerParts[static_cast<size_t>(index)] : nullptr;
}

Rigidbody* RagdollCharacter::PartBody(int index) const {
  GameObject* o = Part(index);
  return o ? o->GetComponent<Rigidbody>() : nullptr;
}

ConfigurableJoint* RagdollCharacter::PartJoint(int index) const {
  GameObject* o = Part(index);
  return o ? o->GetComponent<ConfigurableJoint>() : nullptr;
}

void RagdollCharacter::SetDrive(ConfigurableJoint* joint, const JointDrive& drive) { SetDrives(joint, drive, drive); }

void RagdollCharacter::SetDrives(ConfigurableJoint* joint, const JointDrive& xDrive, const JointDrive& yzDrive) {
  if (!joint) return;
  joint->angularXDrive = xDrive;
  joint->angularYZDrive = yzDrive;
}

// --- Set-up.

void RagdollCharacter::Awake() {
  GameObject& self = *gameObject();
  GameObject* marker = Part(kComMarker);
  if (marker) {
    if (IsOpponentTag(self)) marker->tag = "EnemyCOM";
    if (self.CompareTag("Player")) marker->tag = "PlayerCOM";
  }

  auto colliderOf = [this](int i) -> Collider* {
    GameObject* o = Part(i);
    return o ? o->GetComponent<Collider>() : nullptr;
  };
  // Arms swing close past the thighs; letting them collide would make the
  // fighter trip over its own hands.
  if (Collider* a = colliderOf(kUpperRightArm)) {
    if (Collider* b = colliderOf(kUpperRightLeg)) Physics::IgnoreCollision(a, b);
  }
  if (Collider* a = colliderOf(kUpperLeftArm)) {
    if (Collider* b = colliderOf(kUpperLeftLeg)) Physics::IgnoreCollision(a, b);
  }

  auto targetOf = [this](int i) -> Quaternion {
    ConfigurableJoint* j = PartJoint(i);
    return j ? j->targetRotation : IdentityQuat();
  };
  BodyTarget = targetOf(kBody);
  StartUpperRightLegTarget = targetOf(kUpperRightLeg);
  StartLowerRightLegTarget = targetOf(kLowerRightLeg);
  StartUpperLeftLegTarget = targetOf(kUpperLeftLeg);
  StartLowerLeftLegTarget = targetOf(kLowerLeftLeg);
  StartUpperRightArmTarget = targetOf(kUpperRightArm);
  StartLowerRightArmTarget = targetOf(kLowerRightArm);
  StartUpperLeftArmTarget = targetOf(kUpperLeftArm);
  StartLowerLeftArmTarget = targetOf(kLowerLeftArm);

  for (int i : kPhysicalOrder) {
    if (Rigidbody* rb = PartBody(i)) rb->collisionDetectionMode = static_cast<int>(physics::CollisionDetectionMode::Continuous);
  }
  if (Rigidbody* pelvis = PartBody(kPelvis)) pelvis->constraints = physics::Freeze::PositionX;

  for (int i : {kUpperRightArm, kUpperLeftArm, kLowerRightArm, kLowerLeftArm}) {
    if (Collider* c = colliderOf(i)) c->material.reset();
  }

  if (Head) HeadObject = Head->gameObject();

  Spring0 = MakeDrive(0, 0);
  Spring150 = MakeDrive(150, 0);
  Spring300 = MakeDrive(300, 100);
  Spring320 = MakeDrive(320, 0);
  Spring500 = MakeDrive(500, 10);
  LegSpring300 = MakeDrive(300, 0);
  LegSpring600 = MakeDrive(600, 10);
  BalanceOn = MakeDrive(balanceStrength, 0);
  PoseOn = MakeDrive(limbStrength, 0);
  DriveOff = MakeDrive(25, 0);
  LegStiffness = MakeDrive(legStrength, 0);
  CoreStiffness = MakeDrive(coreStrength, 0);
  PelvisStiffness = MakeDrive(pelvisStrength, 100);
}

void RagdollCharacter::StartFight() { startFight = true; }

void RagdollCharacter::OnDestroy() {
  GameObject* self = gameObject();
  Scene* scene = self->scene();
  if (!scene) return;
  auto isOwnPart = [self](Transform* t) {
    for (GameObject* o = t ? t->gameObject() : nullptr; o; o = o->parent()) {
      if (o == self) return true;
    }
    return false;
  };
  for (RagdollCharacter* other : scene->FindObjectsOfType<RagdollCharacter>()) {
    if (other == this) continue;
    if (other->player == self) other->player = nullptr;
    if (other->enemy == self) other->enemy = nullptr;
    if (isOwnPart(other->punchAndKickTarget)) other->punchAndKickTarget = nullptr;
  }
}

// --- Frame routine.

void RagdollCharacter::Update() {
  GameObject& self = *gameObject();
  const float fixedStep = Time::fixedDeltaTime();

  // 1. The camera rig trails the upper right arm at a real-time pace.
  GameObject* rig = Part(kCameraRig);
  GameObject* rightArm = Part(kUpperRightArm);
  if (rig && rightArm && rig->GetComponent("CameraTargetAndHbController")) {
    const Vector3 p12 = rig->transform().position();
    const Vector3 p2 = rightArm->transform().position();
    const float t = Clamp(Time::unscaledDeltaTime() * 2.0f, 0.0f, 1.0f);
    rig->transform().SetPosition(p12 + (p2 - p12) * t);
  }

  // 2. Keyboard keys.
  if (Input::GetKeyDown(KeyCode::UpArrow)) {
    if (Rigidbody* pelvis = PartBody(kPelvis))
      pelvis->AddForce(TouchForce * Part(kPelvis)->transform().forward(), ForceMode::Impulse);
  }
  if (Input::GetKeyDown(KeyCode::DownArrow)) {
    if (Rigidbody* pelvis = PartBody(kPelvis))
      pelvis->AddForce(-TouchForce * Part(kPelvis)->transform().forward(), ForceMode::Impulse);
  }
  if (Input::GetKeyDown(KeyCode::K) || jumping) {
    jumping = false;
    if (Rigidbody* body = PartBody(kBody)) body->AddForce(JumpForce * kVectorUp, ForceMode::Impulse);
  }
  if (Input::GetKeyDown(KeyCode::L)) {
    if (Rigidbody* body = PartBody(kBody)) body->AddForce(JumpForce * kVectorDown, ForceMode::Impulse);
  }
  if (Input::GetKeyDown(KeyCode::Space)) Engine::Get().RequestReload();
  if (Input::GetKeyDown(KeyCode::S)) Time::SetTimeScale(Time::timeScale() == 1.0f ? 0.4f : 1.0f);

  // 3. Joystick.
  if (!variableJoystick) {
    variableJoystick = FindJoystick();
  }

  // 4. The first stick deflection arms the fight.
  if (variableJoystick) {
    const Vector2 dir = DirectionOf(variableJoystick);
    if (dir.x * dir.x + dir.y * dir.y >= 9.99999944e-11f) startFight = true;
  }

  // 5. Opponents, weapons and the own hit controller.
  if (!player || !enemy) {
    player = GameObject::FindWithTag("Player");
    enemy = GameObject::FindWithTag("Enemy");
    if (!enemy) enemy = GameObject::FindWithTag("Boss");
    weapons = GameObject::FindGameObjectsWithTag("Weapon");
    hitController = GetComponent<HitController>();
  }

  // 6. Strike target: the opponent's head.
  if (!punchAndKickTarget) {
    if (IsOpponentTag(self) && player) {
      if (auto* hc = player->GetComponent<HitController>()) punchAndKickTarget = hc->head;
    }
    if (self.CompareTag("Player") && enemy) {
      if (auto* hc = enemy->GetComponent<HitController>()) punchAndKickTarget = hc->head;
    }
  }

  // 7. Fight actions.
  if (startFight) {
    auto isDead = [](GameObject* o) {
      auto* hc = o->GetComponent<HitController>();
      return hc && hc->dead;
    };
    auto fightStep = [this] {
      if (canPunch) {
        PlayerPunch();
        PlayerKick();
      }
      PlayerRotation();
      PlayerMovement();
      PlayerCrouch();
    };
    if (player && !isDead(player) && enemy && !isDead(enemy)) fightStep();
    if (startFight && player && !enemy) fightStep();
  }

  // 8. Special-move countdown.
  if (isSpecialMove) {
    autoRotateTimer -= Time::deltaTime();
    if (autoRotateTimer < 0) isSpecialMove = false;
  }

  // 9. Centre of mass and its marker.
  Calculate_COM();
  if (GameObject* marker = Part(kComMarker)) marker->transform().SetPosition(COM);

  // 10. Balance.
  Balance();

  // 11. The optional pointer looks at the marker.
  if (GameObject* pointer = Part(kComPointer)) {
    if (GameObject* marker = Part(kComMarker)) pointer->transform().LookAt(marker->transform().position());
  }

  // 12. Standing still resets the stepping cycle and leans the trunk slightly.
  if (!WalkF && !WalkB) {
    StepR = false;
    StepL = false;
    Flag_Leg_R = false;
    Flag_Leg_L = false;
    Step_R_Time = 0;
    Step_L_Time = 0;
    if (ConfigurableJoint* body = JointParts.empty() ? nullptr : JointParts[0]) {
      const Quaternion t = body->targetRotation;
      body->targetRotation = NLerp(t, WithX(t, -0.1f), fixedStep * 6.0f);
    }
  }
}

// --- Step routine.

void RagdollCharacter::FixedUpdate() {
  if (!canKick && !(hitController && hitController->dead)) LegsMoving();

#ifdef RB_HAVE_HAND_CONTACT
  if (!gameObject()->CompareTag("Player") || weapons.empty()) return;
  GameObject* marker = Part(kComMarker);
  targetWeapon = GetClosestWeapon(marker ? &marker->transform() : nullptr);
  if (!targetWeapon) return;
  HandContact* contact = getHandContactComponent();
  if (!contact || contact->attached) return;
  auto* playerFighter = player ? player->GetComponent<RagdollCharacter>() : nullptr;
  const Vector3 playerCom = playerFighter ? playerFighter->COM : COM;
  const float d = Distance(playerCom, targetWeapon->transform().position());
  if (d >= 50) return;
  if (d < 2) {
    autoHandContact = true;
    Log::Info("-*-*-*-*-*-*-*-* AL! *-*-*-*-*-*-*-*-*-*-", gameObject());
    if (autoHandContact) {
      HandContact* hand = getHandContactComponent();
      if (hand && targetWeapon && !targetWeapon->pendingDestroy() && !hand->attached) {
        auto* item = targetWeapon->GetComponent<WeaponItem>();
        if (!(item && item->throwed)) hand->AttachWeapon(targetWeapon);
      }
    }
  } else {
    autoHandContact = false;
  }
#endif
}

// --- Balance, centre of mass and standing up.

void RagdollCharacter::Calculate_COM() {
  Vector3 weighted(0, 0, 0);
  float mass = 0;
  for (ConfigurableJoint* joint : JointParts) {
    if (!joint) continue;
    GameObject* o = joint->gameObject();
    Rigidbody* rb = o->GetComponent<Rigidbody>();
    const float m = rb ? rb->mass : 0.0f;
    weighted += m * o->transform().position();
    mass += m;
  }
  COM = weighted / mass;
}

void RagdollCharacter::Balance() {
  const float ease = Time::fixedDeltaTime() * 6.0f;
  ConfigurableJoint* bodyJoint = JointParts[0];
  ConfigurableJoint* pelvisJoint = JointParts[1];

  const float f = pelvisJoint->gameObject()->transform().forward().z;
  const float b = f * Part(kComMarker)->transform().position().z;
  const float c = f * Part(kRightFoot)->transform().position().z;
  const float a = f * Part(kLeftFoot)->transform().position().z;

  if (b < c && b < a) {
    WalkB = true;
    const Quaternion t = bodyJoint->targetRotation;
    bodyJoint->targetRotation = NLerp(t, WithX(t, -0.1f), ease);
  } else {
    WalkB = false;
  }
  if (b > c && b > a) {
    WalkF = true;
    const Quaternion t = bodyJoint->targetRotation;
    bodyJoint->targetRotation = NLerp(t, WithX(t, 0.0f), ease);
  } else {
    WalkF = false;
  }

  const float F = FallFactor;
  Falling = (b > c + F && b > a + F) || (b < c - (F + 0.2f) && b < a - (F + 0.2f));

  if (Falling) {
    SetDrive(pelvisJoint, Spring0);
    LegsHeight = 5;
  } else {
    SetDrive(pelvisJoint, PelvisStiffness);
    LegsHeight = 1;
    for (int i : {2, 3}) {
      ConfigurableJoint* arm = JointParts[static_cast<size_t>(i)];
      const Quaternion t = arm->targetRotation;
      arm->targetRotation = NLerp(t, WithX(t, 0.0f), ease);
    }
    SetDrives(JointParts[2], Spring0, Spring150);
    SetDrives(JointParts[3], Spring0, Spring150);
  }

  Fall = Part(kPelvis)->transform().position().y >= Part(kBody)->transform().position().y - 0.1f;
  if (Fall) {
    SetDrive(pelvisJoint, Spring0);
    StandUping();
  }
}

void RagdollCharacter::StandUping() {
  ConfigurableJoint* rightArm = JointParts[2];
  ConfigurableJoint* leftArm = JointParts[3];
  if (WalkF) {
    SetDrive(rightArm, Spring320);
    SetDrive(leftArm, Spring320);
    ConfigurableJoint* bodyJoint = JointParts[0];
    const Quaternion t = bodyJoint->targetRotation;
    bodyJoint->targetRotation = NLerp(t, WithX(t, -0.1f), Time::fixedDeltaTime() * 6.0f);
    for (ConfigurableJoint* arm : {rightArm, leftArm}) {
      const Quaternion q = arm->targetRotation;
      if (q.x < 1.7f) arm->targetRotation = WithX(q, q.x + 0.07f);
    }
  }
  if (WalkB) {
    SetDrive(rightArm, Spring320);
    SetDrive(leftArm, Spring320);
    for (ConfigurableJoint* arm : {rightArm, leftArm}) {
      const Quaternion q = arm->targetRotation;
      if (q.x > -1.7f) arm->targetRotation = WithX(q, q.x - 0.09f);
    }
  }
}

// --- Locomotion.

void RagdollCharacter::PlayerRotation() {
  GameObject& self = *gameObject();
  ConfigurableJoint* pelvisJoint = PartJoint(kPelvis);
  const Quaternion start = Part(kComMarker)->transform().localRotation();

  if (!enemy && punchAndKickTarget && player) {
    auto* fighter = player->GetComponent<RagdollCharacter>();
    if (fighter) {
      const Vector3 d = punchAndKickTarget->position() - fighter->Part(kComMarker)->transform().position();
      ConfigurableJointExtensions::SetTargetRotationLocal(pelvisJoint, LookRotation(d, kVectorUp), start);
    }
  }
  if (isSpecialMove) return;
  if (!(self.CompareTag("Player") || IsOpponentTag(self)) || !enemy || !player) return;
  auto* enemyFighter = enemy->GetComponent<RagdollCharacter>();
  auto* playerFighter = player->GetComponent<RagdollCharacter>();
  if (!enemyFighter || !playerFighter) return;
  const Vector3 d = enemyFighter->Part(kComMarker)->transform().position() -
                    playerFighter->Part(kComMarker)->transform().position();
  ConfigurableJointExtensions::SetTargetRotationLocal(pelvisJoint, LookRotation(d, kVectorUp), start);
}

void RagdollCharacter::PlayerMovement() {
  GameObject& self = *gameObject();
  Rigidbody* pelvis = PartBody(kPelvis);
  pelvis->constraints = physics::Freeze::PositionX;

  if (self.CompareTag("Player") && variableJoystick) {
    const Vector2 s = DirectionOf(variableJoystick);
    const Vector3 v = pelvis->velocity();
    pelvis->SetVelocity(Vector3(0, v.y, s.x * moveSpeed));
  }

  if (IsOpponentTag(self) && !(hitController && hitController->receiveHit)) {
    auto* playerFighter = player ? player->GetComponent<RagdollCharacter>() : nullptr;
    auto* enemyFighter = enemy ? enemy->GetComponent<RagdollCharacter>() : nullptr;
    if (!playerFighter || !enemyFighter) return;
    const float d = Distance(playerFighter->COM, enemyFighter->COM);
    if (d <= 2) {
      followPlayerTimer = 3;
    } else if (followPlayerTimer > 0) {
      followPlayerTimer -= Time::deltaTime();
    } else {
      const Vector3 v = pelvis->velocity();
      const float fz = Part(kPelvis)->transform().forward().z;
      pelvis->SetVelocity(Vector3(0, v.y, moveSpeed * 0.3f * fz));
    }
  }
}

void RagdollCharacter::PlayerCrouch() {
  if (IsOpponentTag(*gameObject()) || !variableJoystick) return;
  const float y = DirectionOf(variableJoystick).y;
  tmpJoystickY = y;
  Rigidbody* pelvis = PartBody(kPelvis);
  Rigidbody* rightFoot = PartBody(kRightFoot);
  Rigidbody* leftFoot = PartBody(kLeftFoot);
  if (y < -0.5f) {
    const Vector3 v = pelvis->velocity();
    pelvis->SetVelocity(Vector3(v.x, moveSpeed * y, v.z));
    rightFoot->constraints = physics::Freeze::Rotation;
    leftFoot->constraints = physics::Freeze::Rotation;
    pelvis->constraints = pelvis->constraints | physics::Freeze::Rotation;
    SetDrive(JointParts[0], CoreStiffness);
    SetDrive(JointParts[1], CoreStiffness);
  } else {
    rightFoot->constraints = physics::Freeze::None;
    leftFoot->constraints = physics::Freeze::None;
    pelvis->constraints = pelvis->constraints & ~physics::Freeze::Rotation;
    SetDrive(JointParts[0], Spring500);
    SetDrive(JointParts[1], PelvisStiffness);
  }
}

void RagdollCharacter::LegsMoving() {
  const float dt = Time::fixedDeltaTime();
  const float G = LegsHeight;
  const float zRight = Part(kRightFoot)->transform().position().z;
  const float zLeft = Part(kLeftFoot)->transform().position().z;

  if (WalkF) {
    if (zRight < zLeft && !StepL && !Flag_Leg_R) StepR = Flag_Leg_R = Flag_Leg_L = true;
    if (zLeft < zRight && !StepR && !Flag_Leg_L) StepL = Flag_Leg_R = Flag_Leg_L = true;
  }
  if (WalkB) {
    if (zLeft < zRight && !StepL && !Flag_Leg_R) StepR = Flag_Leg_R = Flag_Leg_L = true;
    if (zRight < zLeft && !StepR && !Flag_Leg_L) StepL = Flag_Leg_R = Flag_Leg_L = true;
  }

  auto addX = [](ConfigurableJoint* j, float dx) {
    const Quaternion t = j->targetRotation;
    j->targetRotation = WithX(t, t.x + dx);
  };
  auto ease = [](ConfigurableJoint* j, const Quaternion& to, float factor) {
    j->targetRotation = NLerp(j->targetRotation, to, factor);
  };

  ConfigurableJoint* upperRight = JointParts[4];
  ConfigurableJoint* lowerRight = JointParts[5];
  ConfigurableJoint* upperLeft = JointParts[7];
  ConfigurableJoint* lowerLeft = JointParts[8];

  // Right leg.
  if (!StepR) {
    ease(upperRight, StartUpperRightLegTarget, dt * 8.0f);
    ease(lowerRight, StartLowerRightLegTarget, dt * 17.0f);
  } else {
    Step_R_Time += dt;
    if (WalkF) {
      addX(upperRight, 0.07f * G);
      addX(lowerRight, 2.0f * (-0.04f * G));
      addX(upperLeft, (-0.02f * G) * 0.5f);
    }
    if (WalkB) {
      addX(lowerRight, 2.0f * (-0.06f * G));
      addX(upperLeft, (0.02f * G) * 0.5f);
    }
    if (TimeStep < Step_R_Time) {
      StepR = false;
      Step_R_Time = 0;
      if (WalkF || WalkB) StepL = true;
    }
  }

  // Left leg, the mirror image.
  if (!StepL) {
    ease(upperLeft, StartUpperLeftLegTarget, dt * 8.0f);
    ease(lowerLeft, StartLowerLeftLegTarget, dt * 17.0f);
  } else {
    Step_L_Time += dt;
    if (WalkF) {
      addX(upperLeft, 0.07f * G);
      addX(lowerLeft, 2.0f * (-0.04f * G));
      addX(upperRight, (-0.02f * G) * 0.5f);
    }
    if (WalkB) {
      addX(lowerLeft, 2.0f * (-0.06f * G));
      addX(upperRight, (0.02f * G) * 0.5f);
    }
    if (TimeStep < Step_L_Time) {
      StepL = false;
      Step_L_Time = 0;
      if (WalkF || WalkB) StepR = true;
    }
  }
}

// --- Ragdoll mode switching.

void RagdollCharacter::ActivateRagdoll() {
  balanced = false;
  isRagdoll = true;
  if (IsOpponentTag(*gameObject())) {
    if (Rigidbody* pelvis = PartBody(kPelvis)) pelvis->constraints = physics::Freeze::None;
  }
  for (int i : kPhysicalOrder) SetDrive(PartJoint(i), DriveOff);
}

void RagdollCharacter::DeactivateRagdoll() {
  balanced = true;
  isRagdoll = false;
  SetDrive(PartJoint(kBody), BalanceOn);
  for (int i : kPhysicalOrder) {
    if (i != kBody) SetDrive(PartJoint(i), PoseOn);
  }
  ResetPose = true;
}

void RagdollCharacter::AlignPlayer() {
  // A revival without a current opponent (or one that is not a fighter) has
  // nothing to align with: the player stays where it is.
  auto* playerFighter = player ? player->GetComponent<RagdollCharacter>() : nullptr;
  auto* enemyFighter = enemy ? enemy->GetComponent<RagdollCharacter>() : nullptr;
  if (!playerFighter || !enemyFighter) return;
  GameObject* playerBody = playerFighter->Part(kBody);
  GameObject* enemyBody = enemyFighter->Part(kBody);
  if (!playerBody || !enemyBody) return;
  const Vector3 e = enemyBody->transform().position();
  const Vector3 p = playerBody->transform().position();
  playerBody->transform().SetPosition(Vector3(e.x, e.y, p.z));
}

void RagdollCharacter::SetGravity(bool value) {
  for (int i : kPhysicalOrder) {
    if (Rigidbody* rb = PartBody(i)) rb->useGravity = value;
  }
}

void RagdollCharacter::ShowCharacterPose() {
  Log::Info("-*-*-*--*-*- Set POSE -*-*-*-*-*-**-*-", gameObject());
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14}) {
    if (Rigidbody* rb = PartBody(i)) rb->isKinematic = true;
  }
}

// --- Reflection.

void RagdollCharacter::Reflect(TypeBuilder<RagdollCharacter>& t) {
  using R = RagdollCharacter;
  t.Field("variableJoystick", &R::variableJoystick);
  t.Field("player", &R::player)
      .Field("enemy", &R::enemy)
      .Field("targetWeapon", &R::targetWeapon)
      .Field("weapons", &R::weapons)
      .Field("hitController", &R::hitController)
      .Field("PlayerParts", &R::PlayerParts)
      .Help("Body-part table: 0 Body, 1 Pelvis, 2 UpperRightArm, 3 UpperLeftArm, 4 UpperRightLeg, 5 LowerRightLeg, "
            "6 RightFoot, 7 UpperLeftLeg, 8 LowerLeftLeg, 9 LeftFoot, 10 ComMarker, 11 ComPointer, 12 CameraRig, "
            "13 LowerRightArm, 14 LowerLeftArm")
      .Field("JointParts", &R::JointParts)
      .Help("Joints of body-part entries 0 to 9, then the two forearm joints")
      .Field("HeadObject", &R::HeadObject)
      .Field("Head", &R::Head)
      .Field("RightHand", &R::RightHand)
      .Field("LeftHand", &R::LeftHand)
      .Field("RightLeg", &R::RightLeg)
      .Field("LeftLeg", &R::LeftLeg)
      .Field("COM", &R::COM)
      .Field("TouchForce", &R::TouchForce)
      .Field("JumpForce", &R::JumpForce)
      .Field("TimeStep", &R::TimeStep)
      .Field("LegsHeight", &R::LegsHeight)
      .Field("FallFactor", &R::FallFactor)
      .Field("moveSpeed", &R::moveSpeed)
      .Field("Step_R_Time", &R::Step_R_Time)
      .Field("Step_L_Time", &R::Step_L_Time)
      .Field("StepR", &R::StepR)
      .Field("StepL", &R::StepL)
      .Field("WalkF", &R::WalkF)
      .Field("WalkB", &R::WalkB)
      .Field("Falling", &R::Falling)
      .Field("Fall", &R::Fall)
      .Field("StandUp", &R::StandUp)
      .Field("flag", &R::flag)
      .Field("Flag_Leg_R", &R::Flag_Leg_R)
      .Field("Flag_Leg_L", &R::Flag_Leg_L)
      .Field("BalanceOn", &R::BalanceOn)
      .Field("PoseOn", &R::PoseOn)
      .Field("DriveOff", &R::DriveOff)
      .Field("LegStiffness", &R::LegStiffness)
      .Field("CoreStiffness", &R::CoreStiffness)
      .Field("PelvisStiffness", &R::PelvisStiffness)
      .Field("Spring0", &R::Spring0)
      .Field("Spring150", &R::Spring150)
      .Field("Spring300", &R::Spring300)
      .Field("Spring320", &R::Spring320)
      .Field("Spring500", &R::Spring500)
      .Field("LegSpring300", &R::LegSpring300)
      .Field("LegSpring600", &R::LegSpring600)
      .Field("HeadTarget", &R::HeadTarget)
      .Field("BodyTarget", &R::BodyTarget)
      .Field("StartUpperRightArmTarget", &R::StartUpperRightArmTarget)
      .Field("StartLowerRightArmTarget", &R::StartLowerRightArmTarget)
      .Field("StartUpperLeftArmTarget", &R::StartUpperLeftArmTarget)
      .Field("StartLowerLeftArmTarget", &R::StartLowerLeftArmTarget)
      .Field("StartUpperRightLegTarget", &R::StartUpperRightLegTarget)
      .Field("StartLowerRightLegTarget", &R::StartLowerRightLegTarget)
      .Field("StartUpperLeftLegTarget", &R::StartUpperLeftLegTarget)
      .Field("StartLowerLeftLegTarget", &R::StartLowerLeftLegTarget)
      .Field("jumping", &R::jumping)
      .Field("isJumping", &R::isJumping)
      .Field("inAir", &R::inAir)
      .Field("punchingRight", &R::punchingRight)
      .Field("punchingLeft", &R::punchingLeft)
      .Field("kickingRight", &R::kickingRight)
      .Field("kickingLeft", &R::kickingLeft)
      .Field("balanced", &R::balanced)
      .Field("ResetPose", &R::ResetPose)
      .Field("isRagdoll", &R::isRagdoll)
      .Field("startFight", &R::startFight)
      .Field("fightTargetDir", &R::fightTargetDir)
      .Field("balanceStrength", &R::balanceStrength)
      .Field("legStrength", &R::legStrength)
      .Field("coreStrength", &R::coreStrength)
      .Field("limbStrength", &R::limbStrength)
      .Field("pelvisStrength", &R::pelvisStrength)
      .Field("thisPlayerLayer", &R::thisPlayerLayer)
      .Field("punchLeft", &R::punchLeft)
      .Field("punchRight", &R::punchRight)
      .Field("kickLeft", &R::kickLeft)
      .Field("kickRight", &R::kickRight)
      .Field("canPunch", &R::canPunch)
      .Field("canKick", &R::canKick)
      .Field("punchForce", &R::punchForce)
      .Field("punchAndKickTarget", &R::punchAndKickTarget)
      .Field("autoHandContact", &R::autoHandContact)
      .Field("autoAttack", &R::autoAttack)
      .Field("forceWithWeapon", &R::forceWithWeapon)
      .Field("isSpecialMove", &R::isSpecialMove)
      .Field("autoAttackTimer", &R::autoAttackTimer)
      .Field("autoRotateTimer", &R::autoRotateTimer)
      .Field("followPlayerTimer", &R::followPlayerTimer)
      .Field("tmpJoystickY", &R::tmpJoystickY);
  t.Method("StartFight", &R::StartFight)
      .Method("PlayerPunchingRightFSM", &R::PlayerPunchingRightFSM)
      .Method("PlayerPunchingLefttFSM", &R::PlayerPunchingLefttFSM)
      .Method("PlayerKickingLefttFSM", &R::PlayerKickingLefttFSM)
      .Method("PlayerKickingRighttFSM", &R::PlayerKickingRighttFSM)
      .Method("deneme1", &R::deneme1)
      .Method("deneme2", &R::deneme2)
      .Method("deneme3", &R::deneme3)
      .Method("deneme4", &R::deneme4)
      .Method("deneme6", &R::deneme6)
      .Method("deneme7", &R::deneme7)
      .Method("changeMotionBlur", &R::changeMotionBlur)
      .Method("changeMotionBlur2", &R::changeMotionBlur2)
      .Method("ActivateRagdoll", &R::ActivateRagdoll)
      .Method("DeactivateRagdoll", &R::DeactivateRagdoll)
      .Method("AlignPlayer", &R::AlignPlayer)
      .Method("SetGravity", &R::SetGravity)
      .Method("ShowCharacterPose", &R::ShowCharacterPose);
}
