// A knocked-out fighter laid on the floor limp comes to rest and stays at rest:
// nothing in the physics wakes a still body up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FightTestSupport.h"
#include "engine/Prelude.h"
#include "engine/StateMachine.h"

namespace fight_test {
namespace {

// The fastest any body of the fighter moves from frame to frame (as a viewer
// sees it) over `seconds`, counted from `from` seconds on.
float FastestBody(FightScene& s, RagdollCharacter& f, double from, double seconds) {
  const auto bodies = f.gameObject()->GetComponentsInChildren<Rigidbody>();
  std::map<Rigidbody*, Vector3> last;
  for (Rigidbody* rb : bodies) last[rb] = rb->position();
  const double start = s.time();
  double prev = start;
  float fastest = 0;
  s.Run(seconds, [&] {
    const double dt = s.time() - prev;
    prev = s.time();
    for (Rigidbody* rb : bodies) {
      const float v = Distance(rb->position(), last[rb]) / static_cast<float>(dt);
      last[rb] = rb->position();
      if (s.time() - start >= from) fastest = std::fmax(fastest, v);
    }
  });
  return fastest;
}

// Dropped 0.3 m in lying poses and knocked out: once it has settled (from 5 s
// on, for 7 s) no body moves as fast as 0.3 m/s (speeds from frame to frame, as
// a viewer sees them). Lying on its face or back the forearms rest on the floor;
// before capsules met boxes by a direct test they sank 6 cm into the floor and
// jumped out at 1-5 m/s for as long as the fighter lay there. (How soon it
// settles depends on how it topples: one pose here rolls over slowly until 4 s.)
TEST(KnockedOutRest, ALimpFighterLyingOnTheFloorStaysStill) {
  constexpr double kSettled = 5.0;
  struct Pose {
    const char* name;
    float pitch, roll, yaw;  // degrees about X, Z and Y
  };
  const Pose poses[] = {{"on its face", 90, 0, 0},         {"on its back", -90, 0, 0},
                        {"on its left side", 0, 90, 0},    {"half sitting", -45, 0, 0},
                        {"face down, rolled", 90, 30, 0},  {"on its back, rolled", -60, 60, 0},
                        {"face down, turned", 90, 0, 40},  {"on its back, turned", -90, 20, 70},
                        {"face down, tilted", 80, -20, 10}};
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    FightScene s("solo.json");
    RagdollCharacter* player = s.Fighter("Player");
    s.Run(1.0);
    LayDown(*player, AngleAxis(pose.yaw, Vector3(0, 1, 0)) * AngleAxis(pose.roll, Vector3(0, 0, 1)) *
                         AngleAxis(pose.pitch, Vector3(1, 0, 0)));
    s.Hits("Player")->SetForce();
    ASSERT_TRUE(player->KnockedOut());
    const float fastest = FastestBody(s, *player, kSettled, 12.0);
    EXPECT_LT(fastest, 0.3f);
  }
}

// A special move started on a knocked-out fighter (by a scene, a gesture or a
// follow-up still pending) neither takes it out of ragdoll mode nor strikes with
// it: it stays limp where it lies. With the setting off, the move hands it back
// to the balance step as for the living.
TEST(KnockedOutRest, ASpecialMoveDoesNotStandAKnockedOutFighterUp) {
  const std::vector<std::function<void(RagdollCharacter&)>> moves = {
      [](RagdollCharacter& f) { f.deneme1(); }, [](RagdollCharacter& f) { f.deneme2(); },
      [](RagdollCharacter& f) { f.deneme3(); }, [](RagdollCharacter& f) { f.deneme4(); },
      [](RagdollCharacter& f) { f.deneme6(); }, [](RagdollCharacter& f) { f.deneme7(); }};
  for (const bool limp : {true, false})
    for (size_t i = 0; i < moves.size(); ++i) {
      SCOPED_TRACE("move " + std::to_string(i) + (limp ? ", limp" : ", setting off"));
      FightScene s("solo.json");
      RagdollCharacter* player = s.Fighter("Player");
      player->limpWhenKnockedOut = limp;
      s.Run(1.0);
      LayDown(*player, AngleAxis(PelvisForwardZ(*player) >= 0 ? -90.0f : 90.0f, Vector3(1, 0, 0)));
      s.Hits("Player")->SetForce();
      s.Run(1.0);
      moves[i](*player);
      bool leftRagdoll = false;
      float highestBody = 0;
      s.Run(3.0, [&] {
        leftRagdoll = leftRagdoll || !player->isRagdoll;
        highestBody = std::fmax(highestBody, PartPosition(*player, RagdollCharacter::kBody).y);
      });
      if (!limp) {
        EXPECT_TRUE(leftRagdoll);
        continue;
      }
      EXPECT_FALSE(leftRagdoll);
      EXPECT_LT(highestBody, 0.4f);
      EXPECT_EQ(player->PartBody(RagdollCharacter::kBody)->constraints, 0);
    }
}


// Lying still, a knocked-out body falls asleep as a whole (it keeps exactly
// still until something touches it); a revival wakes every body of it and
// gives back the sleep thresholds and rest drag they had, so the balance step
// moves it again as freely as before, and a second knock-out settles anew.
TEST(KnockedOutRest, ALimpFighterLyingStillSleepsAndARevivalWakesIt) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(1.0);
  LayDown(*player, AngleAxis(PelvisForwardZ(*player) >= 0 ? -90.0f : 90.0f, Vector3(1, 0, 0)));
  const auto bodies = player->gameObject()->GetComponentsInChildren<Rigidbody>();
  // What each body had before (a rest drag of its own too), to tell apart from
  // the knocked-out settings.
  struct Settings {
    float sleepThreshold, restDrag, restDragSpeed;
  };
  std::map<Rigidbody*, Settings> had;
  for (Rigidbody* rb : bodies) {
    rb->restDrag = 1.5f;
    rb->restDragSpeed = 0.05f;
    had[rb] = {rb->sleepThreshold, rb->restDrag, rb->restDragSpeed};
  }
  s.Hits("Player")->SetForce();
  auto asleep = [&] {
    int n = 0;
    for (Rigidbody* rb : bodies) n += rb->IsSleeping();
    return n;
  };
  double fellAsleep = -1;
  const double start = s.time();
  s.Run(4.0, [&] {
    if (fellAsleep < 0 && asleep() == int(bodies.size())) fellAsleep = s.time() - start;
  });
  ASSERT_GT(fellAsleep, 0) << asleep() << " of " << bodies.size() << " asleep";
  EXPECT_EQ(asleep(), int(bodies.size()));
  const Vector3 pelvis = PelvisPosition(*player);
  s.Run(1.0);
  EXPECT_EQ(PelvisPosition(*player), pelvis);

  s.Hits("Player")->Revive();
  s.Run(1.0 / 60.0);
  EXPECT_EQ(asleep(), 0);
  for (Rigidbody* rb : bodies) {
    EXPECT_EQ(rb->sleepThreshold, had[rb].sleepThreshold) << rb->gameObject()->name;
    EXPECT_EQ(rb->restDrag, had[rb].restDrag) << rb->gameObject()->name;
    EXPECT_EQ(rb->restDragSpeed, had[rb].restDragSpeed) << rb->gameObject()->name;
  }
  s.Run(1.0);
  EXPECT_GT(Distance(PelvisPosition(*player), pelvis), 0.01f);
  // Knocked out again, its joints start from the light friction once more (the
  // fling of the new blow is not met by joints stiffened by the first).
  s.Hits("Player")->SetForce();
  s.Run(2.0 / 60.0);
  ASSERT_TRUE(player->KnockedOut());
  for (const ConfigurableJoint* j : player->gameObject()->GetComponentsInChildren<ConfigurableJoint>())
    EXPECT_EQ(j->angularXDrive.positionDamper, player->knockedOutJointDamper) << j->gameObject()->name;
}

// A fighter knocked out while a move holds part of it: a kick pins the trunk
// in place until its recovery (which a kick key still held skips), a crouch
// freezes the feet's and the pelvis's rotation. Nothing of that may hold a
// limp body: it came down hanging from its pinned trunk with the pelvis at
// 0.9 m (arena, seed 24). The player's pelvis stays on the fighting line.
TEST(KnockedOutRest, NothingHoldsAKnockedOutFighterUp) {
  struct Hold {
    const char* name;
    int part, freeze;
  };
  const Hold holds[] = {{"kick's pinned trunk", RagdollCharacter::kBody, physics::Freeze::Position},
                        {"crouch's frozen feet", RagdollCharacter::kRightFoot, physics::Freeze::Rotation},
                        {"crouch's frozen pelvis", RagdollCharacter::kPelvis,
                         physics::Freeze::PositionX | physics::Freeze::Rotation}};
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.name);
    FightScene s("solo.json");
    RagdollCharacter* player = s.Fighter("Player");
    s.Run(1.0);
    player->PartBody(hold.part)->constraints = hold.freeze;
    s.Hits("Player")->SetForce();
    float trunk = 0;
    s.Run(3.0, [&] { trunk = PartPosition(*player, RagdollCharacter::kBody).y; });
    EXPECT_LT(trunk, 0.4f);
    for (int part : {RagdollCharacter::kBody, RagdollCharacter::kRightFoot, RagdollCharacter::kLeftFoot})
      EXPECT_EQ(player->PartBody(part)->constraints, physics::Freeze::None) << part;
    EXPECT_EQ(player->PartBody(RagdollCharacter::kPelvis)->constraints, physics::Freeze::PositionX);
  }
}

// The death blow flings the body (200 on the struck part and 200 on the
// pelvis). Limp, with no friction in its joints, the body came down with a leg
// or a forearm still swinging on the weak spring of its limp drive (up to
// 1-2 m/s at 2-3 s after going down in the arena fights). Joint friction stops
// the swinging, but on its own leaves a limb creeping at 0.3-0.4 m/s past 2 s
// after some blows: a leg lying over the other slowly tipping off, a foot
// rocking on its edge (until 2.2-4 s); the drag near rest takes that out. A
// limb left propped up still folded over slowly until 2.3-2.6 s (an arm
// standing on its elbow, the head and trunk tipping off a shoulder); with the
// joints stiffening from 1 s after going down as well, every limb has settled
// within 2 s (one pose, below, within 3 s).
TEST(KnockedOutRest, AFighterFlungByTheDeathBlowComesToRestWithinTwoSeconds) {
  struct Blow {
    const char* part;
    Vector3 direction;
    double settledBy = 2.0;  // seconds after the blow
  };
  // Away from the other fighter (a body flung onto a standing fighter is moved by
  // it). The blow on the forearm sideways throws the body onto its back with both
  // legs swung up straight, near upright over the hips; each tips over on its own
  // and drops, the last at 2.0-2.5 s (no energy gained: the feet fall from 0.9 m):
  // its body settles by 3 s.
  const Blow blows[] = {{"Head", {0, 0.3f, 1}},         {"Head", {1, 0.2f, 0.5f}},
                        {"Body", {0, 0, 1}},            {"Body", {1, 0.2f, 0.5f}},
                        {"UpperRightLeg", {0, 0, 1}},   {"LowerLeftLeg", {0, -0.5f, 1}},
                        {"LowerLeftArm", {0, 1, 1}},    {"UpperRightArm", {1, 0.2f, 0.5f}},
                        {"LowerLeftArm", {-1, 0.2f, 0.5f}}, {"LowerLeftArm", {0, 0.5f, 1}},
                        {"LowerRightArm", {1, 0.2f, 0.5f}}, {"UpperRightArm", {-1, 0.2f, 0.5f}},
                        {"Head", {-1, 0.2f, 0.5f}},         {"Head", {0.5f, 1, 0}},
                        {"Pelvis", {0, 1, 1}},
                        {"LowerLeftArm", {-1, 0.5f, 0.5f}, 3.0}};
  enum Settling { kShipped, kNoStiffening, kNoRestDrag, kNeither };
  int stillMoving[4] = {0, 0, 0, 0};
  for (const Settling settling : {kShipped, kNoStiffening, kNoRestDrag, kNeither})
    for (const Blow& blow : blows) {
      SCOPED_TRACE(std::string(blow.part) + " " + std::to_string(blow.direction.x) + "," +
                   std::to_string(blow.direction.y) + "," + std::to_string(blow.direction.z) +
                   (settling == kNoStiffening ? ", joints not stiffening"
                    : settling == kNoRestDrag  ? ", no rest drag, joints not stiffening"
                    : settling == kNeither     ? ", no joint friction or rest drag"
                                               : ""));
      FightScene s("arena.json");
      s.Run(1.0);
      HitController* hits = s.Hits("Enemy");
      RagdollCharacter* enemy = s.Fighter("Enemy");
      if (settling != kShipped) enemy->knockedOutSettledJointDamper = enemy->knockedOutJointDamper;
      if (settling == kNoRestDrag || settling == kNeither) enemy->knockedOutRestDrag = 0;
      if (settling == kNeither) enemy->knockedOutJointDamper = enemy->knockedOutSettledJointDamper = 0;
      StateMachineComponent::Find(hits->healthBarFSM)->SetFloat("tempValue", 0.1f);
      GameObject* part = hits->gameObject()->FindChild(blow.part);
      ASSERT_NE(part, nullptr);
      ASSERT_TRUE(hits->TakeHit(part, part->transform().position(), blow.direction));
      ASSERT_TRUE(enemy->KnockedOut());
      const float fastest = FastestBody(s, *enemy, blow.settledBy, blow.settledBy + 2.0);
      if (settling == kShipped) {
        EXPECT_LT(fastest, 0.3f);
      }
      stillMoving[settling] += fastest >= 0.3f;
    }
  // Without the stiffening, the drag, or all of it, some of the same bodies still
  // move (without the stiffening alone 2-4 of them, as the leg data leaves the
  // stance the blow finds).
  EXPECT_GE(stillMoving[kNoStiffening], 2);
  EXPECT_GE(stillMoving[kNoRestDrag], 3);
  EXPECT_GE(stillMoving[kNeither], 2);
}

// The death blow frees an opponent's pelvis from the fighting line, so a blow
// from the side flings the body sideways, 2-3 m. On each fight level it comes
// down on the floor and stays there: the weapons level's floor was 4 m wide and
// its knocked-out enemy fell off the side for good (2 of 20 bot fights).
TEST(KnockedOutRest, AnOpponentFlungSidewaysLandsOnTheFloor) {
  for (const char* level : {"arena.json", "boss.json", "weapons.json"})
    for (const float side : {-1.0f, 1.0f}) {
      SCOPED_TRACE(std::string(level) + (side < 0 ? " to the left" : " to the right"));
      FightScene s(level);
      s.Run(1.0);
      RagdollCharacter* enemy = s.Fighter(s.Hits("Enemy") ? "Enemy" : "Boss");
      HitController* hits = enemy->GetComponent<HitController>();
      StateMachineComponent::Find(hits->healthBarFSM)->SetFloat("tempValue", 0.01f);
      GameObject* body = hits->gameObject()->FindChild("Body");
      ASSERT_TRUE(hits->TakeHit(body, body->transform().position(), Vector3(side, 0.3f, 0)));
      float lowest = 1;
      s.Run(4.0, [&] { lowest = std::fmin(lowest, PelvisPosition(*enemy).y); });
      EXPECT_GT(lowest, 0.0f);
      EXPECT_GT(std::fabs(PelvisPosition(*enemy).x), 1.0f);  // it did leave the line
    }
}

}  // namespace
}  // namespace fight_test
