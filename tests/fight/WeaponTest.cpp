// The bat of the weapons level as a player meets it: gripped when close, swung
// with the punches, let go, and the hand on the arm all along.
#include <gtest/gtest.h>

#include "FightTestSupport.h"
#include "app/runner/FightRunner.h"
#include "combat/Hand.h"
#include "combat/HandContact.h"
#include "combat/WeaponItem.h"

namespace fight_test {
namespace {

// The right fist: the collider named RightHand under the fighter.
GameObject* HandCollider(RagdollCharacter& f) {
  for (Collider* c : f.gameObject()->GetComponentsInChildren<Collider>())
    if (c->gameObject()->name == "RightHand") return c->gameObject();
  return nullptr;
}

TEST(Weapon, TheHandStaysOnTheArmThroughGripStrikesReleaseAndThrow) {
  FightScene s("weapons.json");
  RagdollCharacter* p = s.Fighter("Player");
  GameObject* bat = s.Find("Bat");
  ASSERT_NE(bat, nullptr);
  HandContact* hand = p->getHandContactComponent();
  GameObject* fist = HandCollider(*p);
  ASSERT_NE(fist, nullptr);
  Transform& forearm = p->Part(RagdollCharacter::kLowerRightArm)->transform();
  const Vector3 rest = forearm.InverseTransformPoint(fist->transform().position());

  float worstHand = 0, worstGrip = 0;
  int heldFrames = 0;
  auto watch = [&] {
    const Vector3 expected = forearm.TransformPoint(rest);
    worstHand = std::max(worstHand, Distance(fist->transform().position(), expected));
    if (hand->attached) {
      ++heldFrames;
      worstGrip = std::max(worstGrip, Distance(bat->transform().position(), fist->transform().position()));
    }
  };
  s.driver.stick = {1, 0};
  for (int i = 0; i < 600 && !hand->attached; ++i) {
    s.engine().RunFrame();
    watch();
  }
  s.driver.stick = {0, 0};
  ASSERT_TRUE(hand->attached);
  EXPECT_EQ(hand->weapon, bat);
  // Three swings with the bat, then let go in the middle of a fourth.
  for (int swing = 0; swing < 4; ++swing) {
    s.driver.held = {KeyCode::E};
    s.Run(0.3, watch);
    s.driver.held = {};
    if (swing == 3) {
      s.Run(0.05, watch);
      hand->DetachWeapon();
    }
    s.Run(0.6, watch);
  }
  s.Run(1.0, watch);
  EXPECT_FALSE(hand->attached);
  EXPECT_GT(heldFrames, 60);
  EXPECT_LT(worstHand, 0.02f) << "the hand left the forearm";
  EXPECT_LT(worstGrip, 0.12f) << "the bat slipped out of the hand while held";
}

// Over the bot's fights in the weapons level the player grips the bat and lands
// hits with it in most of them.
TEST(Weapon, TheBotLandsBatHitsInMostFights) {
  int fightsWithBatHits = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    FightOptions o;
    o.level = std::string(RAGBRAWL_ASSET_DIR) + "/levels/weapons.json";
    o.seed = seed;
    o.input = "bot";
    o.maxSeconds = 60;
    FightSession session(o);
    const FightReport r = session.Run();
    int batHits = 0;
    for (const HitEntry& h : r.hits) batHits += h.attacker == "Player" && h.striker == "Bat";
    fightsWithBatHits += batHits > 0;
  }
  EXPECT_GE(fightsWithBatHits, 15);
}

}  // namespace
}  // namespace fight_test
