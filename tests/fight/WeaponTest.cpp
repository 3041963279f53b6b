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
  // Three swings with the bat, a release by hand, a new grip, then the throw key.
  for (int swing = 0; swing < 3; ++swing) {
    s.driver.held = {KeyCode::E};
    s.Run(0.3, watch);
    s.driver.held = {};
    s.Run(0.6, watch);
  }
  hand->DetachWeapon();
  s.Run(0.5, watch);
  EXPECT_FALSE(hand->attached);
  bat->GetComponent<WeaponItem>()->throwed = false;  // lying again: grippable
  s.Run(0.5, watch);
  ASSERT_TRUE(hand->attached) << "gripped again within reach";
  s.driver.held = {KeyCode::T};
  s.engine().RunFrame();
  watch();
  s.driver.held = {};
  s.Run(1.5, watch);
  EXPECT_FALSE(hand->attached);
  EXPECT_GT(heldFrames, 60);
  EXPECT_LT(worstHand, 0.02f) << "the hand left the forearm";
  EXPECT_LT(worstGrip, 0.12f) << "the bat slipped out of the hand while held";
}

// The level's throw key ("t") swings the bat and lets go at the swing; flying,
// the bat strikes on every new collision, so one throw can hit the same enemy
// again and again, where a held bat hits each opponent once per swing. Where
// the spinning bat goes is chaotic (from 0.6 to 1.2 m away it struck 1 to 7
// times), so it is thrown from four distances close in, where it meets the
// trunk and the head in turn: some throw strikes at least twice.
TEST(Weapon, TheThrowKeyLetsTheBatFlyAndItHitsTheEnemyOnEachNewCollision) {
  size_t mostHits = 0;
  int fightsGoingOn = 0;
  for (const float distance : {0.7f, 0.8f, 0.9f, 1.0f}) {
    SCOPED_TRACE("thrown from " + std::to_string(distance) + " m");
    FightScene s("weapons.json");
    RagdollCharacter* p = s.Fighter("Player");
    RagdollCharacter* e = s.Fighter("Enemy");
    GameObject* bat = s.Find("Bat");
    auto* item = bat->GetComponent<WeaponItem>();
    HandContact* hand = p->getHandContactComponent();
    bool released = false;
    std::vector<std::string> struck;
    Hand::HitObserver previous = Hand::SetHitObserver([&](const LandedHit& h) {
      if (released && h.striker == bat && h.target == s.Hits("Enemy")) struck.push_back(h.struckPart->name);
    });
    s.driver.stick = {1, 0};
    for (int i = 0; i < 600 && !hand->attached; ++i) s.engine().RunFrame();
    ASSERT_TRUE(hand->attached);
    while (PelvisPosition(*e).z - PelvisPosition(*p).z > distance && s.time() < 10) s.Run(0.05);
    s.driver.stick = {0, 0};

    s.driver.held = {KeyCode::T};
    s.engine().RunFrame();
    s.driver.held = {};
    for (int i = 0; i < 120 && hand->attached; ++i) s.engine().RunFrame();
    released = true;
    ASSERT_FALSE(hand->attached) << "the throw key lets the bat go";
    EXPECT_TRUE(item->throwed);
    EXPECT_EQ(bat->parent(), nullptr);
    s.Run(1.5);
    Hand::SetHitObserver(previous);
    mostHits = std::max(mostHits, struck.size());
    EXPECT_FALSE(hand->attached) << "a thrown bat is not gripped again";

    // Bare-handed again: the right punch arms the fist, not the bat (while the
    // fight is on: a throw that knocked the enemy out ends it).
    if (s.Hits("Enemy")->dead) continue;
    ++fightsGoingOn;
    s.driver.held = {KeyCode::E};
    s.Run(0.3);
    s.driver.held = {};
    s.engine().RunFrame();
    EXPECT_FALSE(p->forceWithWeapon);
    EXPECT_TRUE(p->RightHand->gameObject()->GetComponent<Hand>()->attacked);
  }
  EXPECT_GE(mostHits, 2u) << "one throw, several collisions, a hit on each";
  EXPECT_GE(fightsGoingOn, 1);
}

// The bat destroyed in the middle of a swing: every reference to it reads as
// none, the weld goes, and the fighter punches bare-handed again.
TEST(Weapon, DestroyingTheHeldBatLeavesNoReferenceAndTheFistStrikesAgain) {
  FightScene s("weapons.json");
  RagdollCharacter* p = s.Fighter("Player");
  GameObject* bat = s.Find("Bat");
  HandContact* hand = p->getHandContactComponent();
  s.driver.stick = {1, 0};
  for (int i = 0; i < 600 && !hand->attached; ++i) s.engine().RunFrame();
  s.driver.stick = {0, 0};
  ASSERT_TRUE(hand->attached);
  ASSERT_EQ(p->targetWeapon, bat);
  s.driver.held = {KeyCode::E};
  s.Run(0.3);
  s.driver.held = {};
  s.engine().RunFrame();  // thrown: the bat is armed and its recovery pending
  ASSERT_TRUE(bat->GetComponent<WeaponItem>()->attacked);

  GameObject* fist = p->RightHand->gameObject();
  const Vector3 elbow = p->Part(RagdollCharacter::kUpperRightArm)->transform().position();
  Destroy(bat);
  s.Run(0.5);
  EXPECT_EQ(hand->weapon, nullptr);
  EXPECT_FALSE(hand->attached);
  EXPECT_FALSE(hand->hasJoint);
  EXPECT_EQ(fist->GetComponent<FixedJoint>(), nullptr) << "the weld went with the bat";
  EXPECT_EQ(p->targetWeapon, nullptr);
  for (GameObject* w : p->weapons) EXPECT_EQ(w, nullptr);
  EXPECT_LT(Distance(p->Part(RagdollCharacter::kUpperRightArm)->transform().position(), elbow), 1.0f)
      << "the arm was not flung by a weld to nowhere";

  s.driver.held = {KeyCode::E};
  s.Run(0.3);
  s.driver.held = {};
  s.engine().RunFrame();
  EXPECT_FALSE(p->forceWithWeapon);
  EXPECT_TRUE(fist->GetComponent<Hand>()->attacked) << "a bare-handed punch arms the fist";
  s.Run(1.0);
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
