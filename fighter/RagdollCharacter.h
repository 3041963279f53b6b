#pragma once
// The active-ragdoll fighter. One component per fighter object: it owns the
// body-part table and the joint-drive presets and runs the frame and step
// routines. The scenes and state machines know it by its fields and operations
// below; the work is done by one small class per job, each reaching the body
// only through the rig checked at set-up:
//   FighterRig (the tables), FighterBalance (centre of mass, balance, standing
//   up), FighterLocomotion (facing, walking, crouch, stepping), FighterStrikes
//   (punches, kicks, weapon grip), FighterSpecialMoves, FighterModes (ragdoll
//   mode, gravity, frozen pose).
// Bodies are moved only through joint targets, joint drives, velocities and
// impulses. A fighter whose tables are incomplete logs why at set-up and stays
// inert.
//
// Body-part table (`PlayerParts`, fixed indices; see the kPart* constants):
//   0 Body, 1 Pelvis, 2 UpperRightArm, 3 UpperLeftArm, 4 UpperRightLeg,
//   5 LowerRightLeg, 6 RightFoot, 7 UpperLeftLeg, 8 LowerLeftLeg, 9 LeftFoot,
//   10 ComMarker, 11 ComPointer (optional), 12 CameraRig (optional),
//   13 LowerRightArm, 14 LowerLeftArm.
// `JointParts` 0..9 are the joints of the table entries 0..9; 10 and 11 those of the forearms.
#include <functional>
#include <string>
#include <vector>

#include "combat/FighterLink.h"
#include "combat/HitController.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"
#include "engine/VirtualJoystick.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/Prelude.h"
#include "fighter/FighterBalance.h"
#include "fighter/FighterLocomotion.h"
#include "fighter/FighterModes.h"
#include "fighter/FighterRig.h"
#include "fighter/FighterSpecialMoves.h"
#include "fighter/FighterStrikes.h"

class HandContact;

class RagdollCharacter : public FighterLink {
  RB_COMPONENT(RagdollCharacter)

 public:
  // Roles of the body-part table.
  static constexpr int kBody = 0;
  static constexpr int kPelvis = 1;
  static constexpr int kUpperRightArm = 2;
  static constexpr int kUpperLeftArm = 3;
  static constexpr int kUpperRightLeg = 4;
  static constexpr int kLowerRightLeg = 5;
  static constexpr int kRightFoot = 6;
  static constexpr int kUpperLeftLeg = 7;
  static constexpr int kLowerLeftLeg = 8;
  static constexpr int kLeftFoot = 9;
  static constexpr int kComMarker = 10;
  static constexpr int kComPointer = 11;
  static constexpr int kCameraRig = 12;
  static constexpr int kLowerRightArm = 13;
  static constexpr int kLowerLeftArm = 14;
  static constexpr int kPartCount = 15;
  static constexpr int kJointCount = 12;

  // --- Fields, in declaration order (scene data overrides every one).
  // References read as none once their object is destroyed.
  Handle<VirtualJoystick> variableJoystick;
  Handle<GameObject> player;
  Handle<GameObject> enemy;
  Handle<GameObject> targetWeapon;
  std::vector<Handle<GameObject>> weapons;
  Handle<HitController> hitController;
  std::vector<Handle<GameObject>> PlayerParts;
  std::vector<Handle<ConfigurableJoint>> JointParts;
  Handle<GameObject> HeadObject;
  Handle<Rigidbody> Head;
  Handle<Rigidbody> RightHand;
  Handle<Rigidbody> LeftHand;
  Handle<Rigidbody> RightLeg;
  Handle<Rigidbody> LeftLeg;
  Vector3 COM{0, 0, 0};
  float TouchForce = 0;
  float JumpForce = 0;
  float TimeStep = 0;
  float LegsHeight = 0;
  float FallFactor = 0;
  float moveSpeed = 10;
  float Step_R_Time = 0;
  float Step_L_Time = 0;
  bool StepR = false;
  bool StepL = false;
  bool WalkF = false;
  bool WalkB = false;
  bool Falling = false;
  bool Fall = false;
  bool StandUp = false;
  bool flag = false;
  bool Flag_Leg_R = false;
  bool Flag_Leg_L = false;
  // Joint-drive presets, built once at set-up from the strength fields below.
  physics::JointDrive BalanceOn{0, 0, 0};
  physics::JointDrive PoseOn{0, 0, 0};
  physics::JointDrive DriveOff{0, 0, 0};
  physics::JointDrive LegStiffness{0, 0, 0};
  physics::JointDrive CoreStiffness{0, 0, 0};
  physics::JointDrive PelvisStiffness{0, 0, 0};
  physics::JointDrive Spring0{0, 0, 0};
  physics::JointDrive Spring150{0, 0, 0};
  physics::JointDrive Spring300{0, 0, 0};
  physics::JointDrive Spring320{0, 0, 0};
  physics::JointDrive Spring500{0, 0, 0};
  physics::JointDrive LegSpring300{0, 0, 0};
  physics::JointDrive LegSpring600{0, 0, 0};
  Quaternion HeadTarget = Quat(0, 0, 0, 0);
  Quaternion BodyTarget = Quat(0, 0, 0, 0);
  Quaternion StartUpperRightArmTarget = Quat(0, 0, 0, 0);
  Quaternion StartLowerRightArmTarget = Quat(0, 0, 0, 0);
  Quaternion StartUpperLeftArmTarget = Quat(0, 0, 0, 0);
  Quaternion StartLowerLeftArmTarget = Quat(0, 0, 0, 0);
  Quaternion StartUpperRightLegTarget = Quat(0, 0, 0, 0);
  Quaternion StartLowerRightLegTarget = Quat(0, 0, 0, 0);
  Quaternion StartUpperLeftLegTarget = Quat(0, 0, 0, 0);
  Quaternion StartLowerLeftLegTarget = Quat(0, 0, 0, 0);
  bool jumping = false;
  bool isJumping = false;
  bool inAir = false;
  bool punchingRight = false;
  bool punchingLeft = false;
  bool kickingRight = false;
  bool kickingLeft = false;
  bool balanced = true;
  bool ResetPose = false;
  bool isRagdoll = false;
  bool startFight = false;
  Vector3 fightTargetDir{0, 0, 0};
  float balanceStrength = 5000;
  float legStrength = 2000;
  float coreStrength = 1500;
  float limbStrength = 500;
  float pelvisStrength = 600;
  std::string thisPlayerLayer = "Default";
  std::string punchLeft = "q";
  std::string punchRight = "e";
  std::string kickLeft = "z";
  std::string kickRight = "c";
  bool canPunch = true;
  bool canKick = false;
  float punchForce = 15;
  Handle<Transform> punchAndKickTarget;
  bool autoHandContact = false;
  bool autoAttack = false;
  bool forceWithWeapon = false;
  bool isSpecialMove = false;
  float autoAttackTimer = 0;
  float autoRotateTimer = 0;
  float followPlayerTimer = 0;
  float tmpJoystickY = 0;
  // Knock-out. A fighter whose health ran out (its hit controller dead, in
  // ragdoll mode) lies limp: the balance step still works out its flags but
  // no longer drives its pelvis, trunk and upper arms, which would otherwise
  // stiffen the hip of a half-sitting body and sit it up, and beat the arms
  // against the floor for as long as it lies there. Leaving ragdoll mode (a
  // revival, a kick, a special move) gives the balance step back. False keeps
  // the balance step on every fighter, dead or alive.
  bool limpWhenKnockedOut = true;
  // Joint friction of a knocked-out fighter: the damper of every joint's drive
  // while it lies limp (the spring stays DriveOff's). A limp body with no
  // friction in its joints keeps swinging a raised leg or a forearm on the
  // weak spring for seconds after the death blow's fling; with it, each limb
  // settles as a rag doll's would. It resists only how fast the parts turn
  // against each other, not the fall or the roll of the body as a whole.
  float knockedOutJointDamper = 2;
  // A knocked-out body lying still sleeps (metres per second; see
  // Rigidbody::sleepThreshold): it keeps still as it lies, as a body at rest
  // does, instead of creeping over a slow tip for seconds. Touched by an awake
  // body (the winner stepping on it) it wakes; 0 keeps it simulated.
  float knockedOutSleepSpeed = 0.2f;
  // Drag near rest of a knocked-out body (Rigidbody restDrag, per second, on
  // what moves slower than knockedOutRestSpeed metres per second). Joint
  // friction stops the swinging, but a limb still crept on at 0.3-0.4 m/s for
  // seconds: a leg lying over the other tipping off, a foot rocking on its
  // edge. The drag takes such slow motion out; a fling or a roll faster than
  // the bound keeps its speed, and a body dropped from rest still falls
  // (gravity outpulls 10 per second below 0.3 m/s). At twice the drag a body
  // sitting up slumped over in slow motion (its head sinking at 0.17 m/s for
  // 2 s).
  float knockedOutRestDrag = 10;
  float knockedOutRestSpeed = 0.3f;
  // Settling of a knocked-out body: from knockedOutSettleAfter seconds after
  // going down, over knockedOutSettleSeconds, its joint friction grows from
  // knockedOutJointDamper to knockedOutSettledJointDamper. By then the death
  // blow's fling is over and the body has come down; what still moved was a
  // limb left propped up (on the body, on the other fighter, held by a joint's
  // ends) slowly folding over for seconds. Stiffer joints end that fold, and the
  // body lies as it came down; a roll or a fall of the body as a whole is not
  // resisted (joint friction acts only on how fast parts turn against each
  // other).
  float knockedOutSettleAfter = 1.0f;
  float knockedOutSettleSeconds = 0.5f;
  float knockedOutSettledJointDamper = 20;
  // End of the fight. Once a side is down the fight actions stop for every
  // fighter, and with them the movement rule that held the pelvis's speed: a
  // winner running in at the last blow, or shoved by it, carried that speed on
  // for metres. With this set, a fighter still standing then stops where it
  // stands (its pelvis, and its trunk while it is up, keep no speed along the
  // floor); it still balances and steps. A kick's pin on its trunk that no
  // recovery will lift any more (the kick key was held again at the recovery)
  // is let go. False leaves it to coast, and pinned.
  bool holdStillWhenFightIsOver = true;

  // --- Set-up and the engine's schedule.
  void Awake() override;        // one-time set-up
  void Update() override;       // frame routine
  void FixedUpdate() override;  // step routine
  void StartFight();

  // --- Balance, centre of mass and standing up.
  void Calculate_COM();
  void Balance();
  void StandUping();

  // --- Locomotion.
  void PlayerRotation();
  void PlayerMovement();
  void PlayerCrouch();
  void LegsMoving();

  // --- Strikes.
  void PlayerPunch();
  void PlayerKick();
  void PlayerPunchingRightFSM();
  void PlayerPunchingLefttFSM();
  void PlayerKickingLefttFSM();
  void PlayerKickingRighttFSM();
  GameObject* GetClosestWeapon(Transform* fromThis);
  HandContact* getHandContactComponent();

  // --- Ragdoll mode switching.
  void ActivateRagdoll() override;
  void DeactivateRagdoll() override;
  void AlignPlayer() override;
  void SetGravity(bool value);
  void ShowCharacterPose();

  // --- Special moves (no fifth move) and their tween update callbacks.
  // Told of every special move a fighter starts (the operation's name), for
  // fight reports and tools; returns the observer it replaces.
  using SpecialMoveObserver = std::function<void(RagdollCharacter&, const char* move)>;
  static SpecialMoveObserver SetSpecialMoveObserver(SpecialMoveObserver observer);
  void deneme1();
  void deneme2();
  void deneme3();
  void deneme4();
  void deneme6();
  void deneme7();
  void changeMotionBlur(float newValue);
  void changeMotionBlur2(float newValue);

  // Knocked out and set to lie limp (`limpWhenKnockedOut`).
  bool KnockedOut() const;

  // For the gripping hand: a punch of that hand is wound up.
  bool PunchWoundUp(bool left) const override { return left ? punchingLeft : punchingRight; }

  // The checked tables (resolved at set-up; unresolved when they are incomplete).
  const FighterRig& rig() const { return rig_; }

  // Readers of the raw table for components outside the fighter: entry `index`
  // of `PlayerParts`, its rigid body and its joint, null where missing.
  GameObject* Part(int index) const;
  Rigidbody* PartBody(int index) const;
  ConfigurableJoint* PartJoint(int index) const;
  // Gives a joint `drive` as its angular X drive and as its angular YZ drive.
  static void SetDrive(ConfigurableJoint* joint, const physics::JointDrive& drive);
  static void SetDrives(ConfigurableJoint* joint, const physics::JointDrive& xDrive,
                        const physics::JointDrive& yzDrive);

  static void Reflect(TypeBuilder<RagdollCharacter>& t);

 private:
  void BuildPresets();
  // The checked body is there and whole (a destroyed part makes the fighter inert).
  bool BodyUsable();
  // The body is usable and not lying limp: strikes, moves and standing up may act on it.
  bool CanAct() { return BodyUsable() && !KnockedOut(); }

  FighterRig rig_;
  FighterBalance balance_{*this, rig_};
  FighterLocomotion locomotion_{*this, rig_};
  FighterStrikes strikes_{*this, rig_};
  FighterSpecialMoves specialMoves_{*this, rig_};
  FighterModes modes_{*this, rig_};
};
