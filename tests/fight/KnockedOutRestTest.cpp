// A knocked-out fighter laid on the floor limp comes to rest and stays at rest:
// nothing in the physics wakes a still body up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FightTestSupport.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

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
    const auto bodies = player->gameObject()->GetComponentsInChildren<Rigidbody>();
    std::map<Rigidbody*, Vector3> last;
    for (Rigidbody* rb : bodies) last[rb] = rb->position();
    const double start = s.time();
    double prev = start;
    float fastest = 0;
    s.Run(12.0, [&] {
      const double dt = s.time() - prev;
      prev = s.time();
      for (Rigidbody* rb : bodies) {
        const float v = Distance(rb->position(), last[rb]) / static_cast<float>(dt);
        last[rb] = rb->position();
        if (s.time() - start >= kSettled) fastest = std::fmax(fastest, v);
      }
    });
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

}  // namespace
}  // namespace fight_test
