// The fighter component: set-up, the frame and step routines, and the
// operations the scenes call, each handed to the job that does it.
#include "fighter/RagdollCharacter.h"

#include <limits>

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/VirtualJoystick.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/FighterParts.h"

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

// Null covers both a missing tagged object and one without the component. Update asks again on
// each frame while it holds no joystick, so one that appears later is still picked up.
VirtualJoystick* FindJoystick() {
  GameObject* stick = GameObject::FindWithTag("Joystick");
  return stick ? stick->GetComponent<VirtualJoystick>() : nullptr;
}

}  // namespace

// --- Readers of the raw table.

GameObject* RagdollCharacter::Part(int index) const {
  // The sign and size tests come before the cast, since a negative index turned into size_t would
  // become a huge one. The table comes from scene data and may be shorter than kPartCount, so an
  // index such as 14 can miss and yields null.
  return index >= 0 && index < static_cast<int>(PlayerParts.size()) ? PlayerParts[static_cast<size_t>(index)] : nullptr;
}

// Reads the raw table rather than the checked rig, so it still answers for a fighter whose set-up
// failed.
Rigidbody* RagdollCharacter::PartBody(int index) const {
  GameObject* o = Part(index);
  return o ? o->GetComponent<Rigidbody>() : nullptr;
}

// Takes the joint from the part's own object, not from JointParts, so `index` is a body-part index
// throughout. The right forearm is 13 here, although JointParts keeps its joint at 10.
ConfigurableJoint* RagdollCharacter::PartJoint(int index) const {
  GameObject* o = Part(index);
  return o ? o->GetComponent<ConfigurableJoint>() : nullptr;
}

void RagdollCharacter::SetDrive(ConfigurableJoint* joint, const JointDrive& drive) { fighter_parts::SetDrive(joint, drive); }

void RagdollCharacter::SetDrives(ConfigurableJoint* joint, const JointDrive& xDrive, const JointDrive& yzDrive) {
  fighter_parts::SetDrives(joint, xDrive, yzDrive);
}

// --- Set-up.

void RagdollCharacter::BuildPresets() {
  // Overwrites whatever the scene stored in the preset fields, so a joint is tuned through the
  // strength fields or the numbers here. In the fixed presets the number in the name is the
  // spring; the damper differs, as between Spring300 (100) and LegSpring300 (0).
  Spring0 = MakeDrive(0, 0);
  Spring150 = MakeDrive(150, 0);
  Spring300 = MakeDrive(300, 100);
  Spring320 = MakeDrive(320, 0);
  Spring500 = MakeDrive(500, 10);
  LegSpring300 = MakeDrive(300, 0);
  LegSpring600 = MakeDrive(600, 10);
  // The presets fed by strength fields are copies: changing balanceStrength later leaves BalanceOn
  // as it is until the presets are built again. With the header's defaults the springs come to
  // 5000 for BalanceOn, 500 for PoseOn, 2000 for LegStiffness, 1500 for CoreStiffness and 600 for
  // PelvisStiffness.
  BalanceOn = MakeDrive(balanceStrength, 0);
  PoseOn = MakeDrive(limbStrength, 0);
  // Off is not zero: a spring of 25 still draws the joint weakly toward its target. Spring0 is the
  // preset without any pull.
  DriveOff = MakeDrive(25, 0);
  LegStiffness = MakeDrive(legStrength, 0);
  CoreStiffness = MakeDrive(coreStrength, 0);
  PelvisStiffness = MakeDrive(pelvisStrength, 100);
}

// Resolving comes first because everything after it uses the rig's parts without null checks. When
// it fails, the rig stays unresolved and BodyUsable turns the frame and step routines away.
void RagdollCharacter::Awake() {
  if (auto problem = rig_.Resolve(*this)) {
    Log::Error("RagdollCharacter on " + gameObject()->name + ": " + problem->Message() +
                   "; the fighter stays inert",
               gameObject());
    // The presets need only the strength fields, not the body, so they are filled in even for an
    // inert fighter. The start targets below do need joints and keep their initial values.
    BuildPresets();
    return;
  }
  GameObject& self = *gameObject();
  GameObject* marker = rig_.Object(kComMarker);
  // A fighter with neither kind of tag leaves its marker's tag as the scene set it.
  if (fighter_parts::IsOpponentTag(self)) marker->tag = "EnemyCOM";
  if (self.CompareTag("Player")) marker->tag = "PlayerCOM";

  // Arms swing close past the thighs; letting them collide would make the
  // fighter trip over its own hands.
  Physics::IgnoreCollision(rig_.ColliderOf(kUpperRightArm), rig_.ColliderOf(kUpperRightLeg));
  // Only upper limbs of the same side are paired. These two calls do not exempt the forearms, or
  // an upper arm against the opposite thigh.
  Physics::IgnoreCollision(rig_.ColliderOf(kUpperLeftArm), rig_.ColliderOf(kUpperLeftLeg));

  // Remembers the pose the joints were authored in. This has to happen before the routines start
  // moving the joint targets, or a bent limb would be stored as its rest pose. Until then the
  // fields hold all-zero quaternions, which are no valid rotation.
  BodyTarget = rig_.Joint(kBody)->targetRotation;
  StartUpperRightLegTarget = rig_.Joint(kUpperRightLeg)->targetRotation;
  StartLowerRightLegTarget = rig_.Joint(kLowerRightLeg)->targetRotation;
  StartUpperLeftLegTarget = rig_.Joint(kUpperLeftLeg)->targetRotation;
  StartLowerLeftLegTarget = rig_.Joint(kLowerLeftLeg)->targetRotation;
  StartUpperRightArmTarget = rig_.Joint(kUpperRightArm)->targetRotation;
  StartLowerRightArmTarget = rig_.Joint(kLowerRightArm)->targetRotation;
  StartUpperLeftArmTarget = rig_.Joint(kUpperLeftArm)->targetRotation;
  StartLowerLeftArmTarget = rig_.Joint(kLowerLeftArm)->targetRotation;

  // Strikes swing the limbs fast enough to cross a thin collider between two physics steps;
  // continuous detection sweeps the path instead of testing only the end positions.
  for (int i : fighter_parts::kPhysicalOrder)
    rig_.Body(i)->collisionDetectionMode = static_cast<int>(physics::CollisionDetectionMode::Continuous);
  // Assigned, not combined, so any other constraint the scene put on the pelvis is dropped.
  // Sideways travel along X is locked, which keeps the fighter in one plane.
  rig_.Body(kPelvis)->constraints = physics::Freeze::PositionX;

  // The four arm colliders drop the physics material the scene gave them; trunk and legs keep
  // theirs.
  for (int i : {kUpperRightArm, kUpperLeftArm, kLowerRightArm, kLowerLeftArm}) rig_.ColliderOf(i)->material.reset();

  // When the Head body is set, its object replaces the scene's HeadObject, so the two cannot
  // disagree. Without it the scene's value stays.
  if (Head) HeadObject = Head->gameObject();
  BuildPresets();
}

// Only raises the flag; the fight step of the next Update acts on it. On an inert fighter the flag
// has no effect there, since Update returns first.
void RagdollCharacter::StartFight() { startFight = true; }

// --- Frame routine.

bool RagdollCharacter::BodyUsable() {
  // An unresolved rig is turned away silently, because its problem was already logged. A part lost
  // later is noticed by Intact, logged once and followed by Invalidate, so later calls stop at
  // this first test instead of repeating the warning each frame.
  if (!rig_.resolved()) return false;
  if (rig_.Intact()) return true;
  Log::Warning("RagdollCharacter on " + gameObject()->name + ": a body part was destroyed; the fighter stays inert",
               gameObject());
  rig_.Invalidate();
  return false;
}

// The steps build on each other: the references found in step 5 feed the strike target and the
// life checks, and the centre of mass is worked out before the marker is placed on it, which the
// pointer then looks at.
void RagdollCharacter::Update() {
  if (!BodyUsable()) return;
  GameObject& self = *gameObject();

  // 1. The camera rig trails the upper right arm at a real-time pace.
  GameObject* rig = rig_.Object(kCameraRig);
  // The rig is optional and moves only if it carries this component, which is looked up by name.
  if (rig && rig->GetComponent("CameraTargetAndHbController")) {
    const Vector3 p12 = rig->transform().position();
    const Vector3 p2 = rig_.Object(kUpperRightArm)->transform().position();
    // Closes a share of the gap per frame: at 60 frames per second t is about 0.033, so some 3% of
    // the distance. Unscaled time keeps the camera's pace during slow motion, and the clamp stops
    // a frame longer than half a second from overshooting the arm.
    const float t = Clamp(Time::unscaledDeltaTime() * 2.0f, 0.0f, 1.0f);
    rig->transform().SetPosition(p12 + (p2 - p12) * t);
  }

  // 2. Keyboard keys (every fighter polls them itself).
  if (Input::GetKeyDown(KeyCode::UpArrow))
    rig_.Body(kPelvis)->AddForce(TouchForce * rig_.Object(kPelvis)->transform().forward(), ForceMode::Impulse);
  // An impulse changes the speed at once whatever the frame's length, and GetKeyDown reports a
  // press for one frame, so a press gives the same push at any frame rate.
  if (Input::GetKeyDown(KeyCode::DownArrow))
    rig_.Body(kPelvis)->AddForce(-TouchForce * rig_.Object(kPelvis)->transform().forward(), ForceMode::Impulse);
  if (Input::GetKeyDown(KeyCode::K) || jumping) {
    // `jumping` is a request, not a state: clearing it as it is consumed makes one request give
    // one impulse instead of one per frame.
    jumping = false;
    rig_.Body(kBody)->AddForce(JumpForce * kVectorUp, ForceMode::Impulse);
  }
  if (Input::GetKeyDown(KeyCode::L)) rig_.Body(kBody)->AddForce(JumpForce * kVectorDown, ForceMode::Impulse);
  if (Input::GetKeyDown(KeyCode::Space)) Engine::Get().RequestReload();
  if (Input::GetKeyDown(KeyCode::S)) Time::SetTimeScale(Time::timeScale() == 1.0f ? 0.4f : 1.0f);

  // 3. Joystick.
  if (!variableJoystick) variableJoystick = FindJoystick();

  // 4. The first stick deflection arms the fight.
  if (variableJoystick) {
    // Compares the squared length, which saves a square root. The bound corresponds to a length of
    // about 0.00001, so a centred stick does not count while (0.01, 0), squared 0.0001, does.
    // Letting the stick go does not clear the flag.
    const Vector2 dir = variableJoystick->Direction();
    if (dir.x * dir.x + dir.y * dir.y >= 9.99999944e-11f) startFight = true;
  }

  // 5. Opponents, weapons and the own hit controller.
  if (!player || !enemy) {
    // Runs on every frame until both sides are found, and again once either is destroyed, as its
    // handle then reads as none. With no enemy in the level the search never settles, so the
    // weapon list keeps being refreshed; with both found it stays as it was at that moment.
    player = GameObject::FindWithTag("Player");
    enemy = GameObject::FindWithTag("Enemy");
    if (!enemy) enemy = GameObject::FindWithTag("Boss");
    const std::vector<GameObject*> found = GameObject::FindGameObjectsWithTag("Weapon");
    weapons.assign(found.begin(), found.end());
    hitController = GetComponent<HitController>();
  }

  // 6. Strike target: the opponent's head.
  if (!punchAndKickTarget) {
    // Each side aims at the other's head, and the search repeats while the target is empty, for
    // instance because the opponent has no hit controller. A target already set, by the scene or
    // by an earlier frame, is kept.
    if (fighter_parts::IsOpponentTag(self) && player) {
      if (auto* hc = player->GetComponent<HitController>()) punchAndKickTarget = hc->head;
    }
    if (self.CompareTag("Player") && enemy) {
      if (auto* hc = enemy->GetComponent<HitController>()) punchAndKickTarget = hc->head;
    }
  }

  // 7. Fight actions, while both sides live (or the player is alone).
  if (startFight) {
    // Dereferences its argument, so the conditions below test the handle first. An object without
    // a hit controller counts as alive.
    auto isDead = [](GameObject* o) {
      auto* hc = o->GetComponent<HitController>();
      return hc && hc->dead;
    };
    auto fightStep = [this] {
      // canPunch gates kicks as well as punches. Turning, walking and crouching go on without it.
      if (canPunch) {
        strikes_.Punch();
        strikes_.Kick();
      }
      locomotion_.Rotation();
      locomotion_.Movement();
      locomotion_.Crouch();
    };
    // Three cases: both sides alive, the fight goes on; both present but one down, a fighter that
    // is itself alive comes to rest if its option says so; no enemy at all, handled after this
    // chain.
    if (player && !isDead(player) && enemy && !isDead(enemy)) fightStep();
    else if (player && enemy && holdStillWhenFightIsOver && !isDead(&self)) {
      strikes_.LetGoOfKickPin();
      locomotion_.HoldStill();
    }
    // The branches above all need an enemy, so this cannot run the fight step a second time in the
    // same frame. It lets a fighter move and strike in a level with only the player.
    if (startFight && player && !enemy) fightStep();
  }

  // 8. Special-move countdown.
  if (isSpecialMove) {
    // Counts scaled time, so slow motion stretches the pause in automatic facing: 3 seconds at a
    // time scale of 0.4 last 7.5 real seconds. The flag drops on the first frame that takes the
    // timer below zero.
    autoRotateTimer -= Time::deltaTime();
    if (autoRotateTimer < 0) isSpecialMove = false;
  }

  // 9. Centre of mass and its marker.
  balance_.CalculateCom();
  // Used without a null test because the marker is a required part, unlike the camera rig and the
  // pointer.
  GameObject* marker = rig_.Object(kComMarker);
  marker->transform().SetPosition(COM);

  // 10. Balance (a knocked-out fighter only lies limp; see LieLimp).
  if (KnockedOut()) modes_.LieLimp();
  balance_.Balance();

  // 11. The optional pointer looks at the marker.
  if (GameObject* pointer = rig_.Object(kComPointer)) pointer->transform().LookAt(marker->transform().position());

  // 12. Standing still.
  if (!WalkF && !WalkB) locomotion_.StandStill();
}

// --- Step routine.

void RagdollCharacter::FixedUpdate() {
  if (!BodyUsable()) return;
  // canKick suspends the stepping of the legs, and so does death. hitController is filled in by
  // Update, so a step that runs before the first frame may find none and then treats the fighter
  // as alive.
  if (!canKick && !(hitController && hitController->dead)) locomotion_.LegsMoving();
  strikes_.GripNearbyWeapon();
}

// --- Operations, each done by its job (nothing to do on an incomplete body).

void RagdollCharacter::Calculate_COM() {
  // Gives callers the same work outside the frame routine. Update calls the jobs directly, having
  // checked the body once, so calling one of these adds a pass to the frame's own.
  if (BodyUsable()) balance_.CalculateCom();
}
void RagdollCharacter::Balance() {
  if (BodyUsable()) balance_.Balance();
}
void RagdollCharacter::StandUping() {
  if (BodyUsable()) balance_.StandUp();
}
void RagdollCharacter::PlayerRotation() {
  if (BodyUsable()) locomotion_.Rotation();
}
void RagdollCharacter::PlayerMovement() {
  if (BodyUsable()) locomotion_.Movement();
}
void RagdollCharacter::PlayerCrouch() {
  if (BodyUsable()) locomotion_.Crouch();
}
void RagdollCharacter::LegsMoving() {
  if (BodyUsable()) locomotion_.LegsMoving();
}
// Strikes ask CanAct instead of BodyUsable: besides a whole body they need a fighter that is not
// lying limp.
void RagdollCharacter::PlayerPunch() {
  if (CanAct()) strikes_.Punch();
}
void RagdollCharacter::PlayerKick() {
  if (CanAct()) strikes_.Kick();
}
// Only a request: the limb is wound up and thrown over later frames by the strike calls in
// Update's fight step.
void RagdollCharacter::PlayerPunchingRightFSM() {
  if (CanAct()) strikes_.RequestRightPunch();
}
void RagdollCharacter::PlayerPunchingLefttFSM() {
  if (CanAct()) strikes_.RequestLeftPunch();
}
void RagdollCharacter::PlayerKickingLefttFSM() {
  if (CanAct()) strikes_.RequestLeftKick();
}
void RagdollCharacter::PlayerKickingRighttFSM() {
  if (CanAct()) strikes_.RequestRightKick();
}
// This lookup and the next are passed on without a body check, so FighterStrikes itself has to
// cope with an incomplete body.
GameObject* RagdollCharacter::GetClosestWeapon(Transform* fromThis) { return strikes_.ClosestWeapon(fromThis); }
HandContact* RagdollCharacter::getHandContactComponent() { return strikes_.RightHandContact(); }
// Tests the body only, since a dead fighter must still be able to go down. Going down is in fact
// what completes the knock-out, as KnockedOut also asks for isRagdoll.
void RagdollCharacter::ActivateRagdoll() {
  if (BodyUsable()) modes_.ActivateRagdoll();
}
// All four conditions must hold. A fighter that is dead but not yet in ragdoll mode is not knocked
// out, and one without a hit controller never is. Nothing is stored, so clearing `dead` ends the
// knock-out at once.
bool RagdollCharacter::KnockedOut() const {
  return limpWhenKnockedOut && isRagdoll && hitController && hitController->dead;
}

// A knocked-out fighter stays limp until it is revived: no special move starts
// on it, and one under way when it went down neither stands it up nor strikes
// with it (a kick pins its trunk in the air, and the body hung from it as if
// standing).
void RagdollCharacter::DeactivateRagdoll() {
  // A revival therefore has to clear the hit controller's `dead` before calling this; in the other
  // order the call does nothing and the fighter stays down.
  if (CanAct()) modes_.DeactivateRagdoll();
}
void RagdollCharacter::AlignPlayer() {
  if (BodyUsable()) modes_.AlignPlayer();
}
void RagdollCharacter::SetGravity(bool value) {
  if (BodyUsable()) modes_.SetGravity(value);
}
void RagdollCharacter::ShowCharacterPose() {
  if (BodyUsable()) modes_.ShowCharacterPose();
}
namespace {
// One observer per engine: fights on other threads have their own.
struct SpecialMoveObserverSlotData {
  // The context hands out its data by type, so the observer gets a struct of its own rather than
  // sharing a bare std::function type with other users.
  RagdollCharacter::SpecialMoveObserver observer;
};
// Returns a reference into the current engine's context, so the setter can replace the observer in
// place. An observer set under one engine does not hear of moves made under another.
RagdollCharacter::SpecialMoveObserver& SpecialMoveObserverSlot() {
  return EngineContext::Current().Get<SpecialMoveObserverSlotData>().observer;
}
// An empty observer is skipped, as calling an empty std::function would throw. The call is
// synchronous, so a slow observer holds up the move.
void ReportSpecialMove(RagdollCharacter& fighter, const char* move) {
  if (const auto& observer = SpecialMoveObserverSlot()) observer(fighter, move);
}
}  // namespace

// Returning the old observer lets a caller put it back when done, or forward reports to it.
// Passing an empty function turns reporting off.
RagdollCharacter::SpecialMoveObserver RagdollCharacter::SetSpecialMoveObserver(SpecialMoveObserver observer) {
  SpecialMoveObserver previous = std::move(SpecialMoveObserverSlot());
  SpecialMoveObserverSlot() = std::move(observer);
  return previous;
}

// The order holds for all the moves below: a refused move is not reported, and the observer sees
// the fighter as it was before the move resets its drives.
void RagdollCharacter::deneme1() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme1");
  specialMoves_.QuickPunch();
}
// The reported text is the operation's own name, the same one registered in Reflect, so the three
// have to change together.
void RagdollCharacter::deneme2() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme2");
  specialMoves_.JumpingKick();
}
void RagdollCharacter::deneme3() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme3");
  specialMoves_.DoubleLegKick();
}
void RagdollCharacter::deneme4() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme4");
  specialMoves_.SpinKick();
}
void RagdollCharacter::deneme6() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme6");
  specialMoves_.SomersaultKick();
}
void RagdollCharacter::deneme7() {
  if (!CanAct()) return;
  ReportSpecialMove(*this, "deneme7");
  specialMoves_.Headbutt();
}
// newValue is an angle in degrees for the pelvis about Y. Only a whole body is required, not
// CanAct, so a tween still running when the fighter is knocked out keeps getting through to Spin.
void RagdollCharacter::changeMotionBlur(float newValue) {
  if (BodyUsable()) specialMoves_.Spin(newValue);
}
// The same for the pelvis about X, as the somersault needs.
void RagdollCharacter::changeMotionBlur2(float newValue) {
  if (BodyUsable()) specialMoves_.Flip(newValue);
}

// --- Reflection.

void RagdollCharacter::Reflect(TypeBuilder<RagdollCharacter>& t) {
  using R = RagdollCharacter;
  t.Base<FighterLink>();
  // A level whose fighter lacks a body part, a joint or a part's components is
  // refused at load (file, field and entry), before anything runs.
  t.ValidateLinked([](const R& fighter, LoadContext&) {
    // Throwing stops the load, whereas a problem met by Resolve in Awake is only logged and leaves
    // the fighter inert.
    if (auto problem = FighterRig::Check(fighter)) throw SceneDataError(problem->Where(), problem->reason);
  });
  t.Field("variableJoystick", &R::variableJoystick);
  // These strings are the keys scene data uses, so renaming one breaks the levels that set it.
  // Each Help belongs to the Field just before it. The presets and the body, arm and leg start
  // targets are listed too, but Awake overwrites them on a complete fighter, so scene values for
  // them do not last.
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
      .Field("tmpJoystickY", &R::tmpJoystickY)
      .Field("limpWhenKnockedOut", &R::limpWhenKnockedOut)
      .Help("A knocked-out fighter (dead, in ragdoll mode) lies limp: the balance step drives none of its joints, "
            "which carry DriveOff's spring with knockedOutJointDamper as friction, and no part of it is held")
      .Field("knockedOutJointDamper", &R::knockedOutJointDamper)
      .Help("Joint friction of a knocked-out fighter: the damper of every joint's drive while it lies limp, so its "
            "limbs settle instead of swinging on DriveOff's weak spring")
      .Field("knockedOutSleepSpeed", &R::knockedOutSleepSpeed)
      .Help("Metres per second below which a knocked-out fighter lying still sleeps (Rigidbody sleepThreshold); "
            "0 keeps it simulated")
      .Field("knockedOutRestDrag", &R::knockedOutRestDrag)
      .Help("Drag per second on each body of a knocked-out fighter while it moves slower than knockedOutRestSpeed "
            "(Rigidbody restDrag); 0 is none")
      .Field("knockedOutRestSpeed", &R::knockedOutRestSpeed)
      .Help("Metres per second below which a knocked-out fighter's rest drag acts")
      .Field("knockedOutSettleAfter", &R::knockedOutSettleAfter)
      .Help("Seconds after going down from which a knocked-out fighter's joint friction grows toward "
            "knockedOutSettledJointDamper, so a limb left propped up does not fold over for seconds")
      .Field("knockedOutSettleSeconds", &R::knockedOutSettleSeconds)
      .Help("Seconds over which that joint friction grows (0: at once)")
      .Field("knockedOutSettledJointDamper", &R::knockedOutSettledJointDamper)
      .Help("Joint friction of a knocked-out fighter once settled (the damper of every joint's drive)")
      .Field("holdStillWhenFightIsOver", &R::holdStillWhenFightIsOver)
      .Help("Once a side is down and the fight actions stop, a fighter still standing stops where it stands: its "
            "pelvis, and its trunk while it is up, keep no speed along the floor, and a kick's pin on its trunk "
            "that no recovery will lift is let go");
  // Scenes and state machines call these by name, so odd spellings such as PlayerPunchingLefttFSM
  // must stay as they are. Operations left out, such as PlayerPunch, PlayerKick and Balance, can
  // be called from C++ but not by name through this table.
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
