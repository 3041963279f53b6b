// A fighter that is down lands no blows, the first side down loses, and both
// sides going down in the same frame is a draw.
#include <gtest/gtest.h>

#include <set>

#include "CombatTestSupport.h"
#include "FightTestSupport.h"
#include "app/runner/FightRunner.h"
#include "combat/Hand.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

float Health(HitController* h) {
  auto* m = h && h->healthBarFSM ? StateMachineComponent::Find(h->healthBarFSM) : nullptr;
  return m ? m->GetFloat("tempValue", -1) : -1;
}

// The enemy's right fist, armed as at a throw, meets the player's trunk: it
// lands while the enemy stands and not once the enemy is down.
TEST(DownedFighter, AnArmedFistOfAFighterThatIsDownLandsNothing) {
  for (const bool down : {false, true}) {
    FightScene s("arena.json");
    s.Run(0.5);
    RagdollCharacter* enemy = s.Fighter("Enemy");
    HitController* eh = s.Hits("Enemy");
    HitController* ph = s.Hits("Player");
    Hand* fist = enemy->RightHand->gameObject()->GetComponent<Hand>();
    ASSERT_NE(fist, nullptr);
    if (down) eh->SetForce();
    fist->attacked = true;
    eh->Attack();
    GameObject* trunk = s.Fighter("Player")->Part(RagdollCharacter::kBody);
    fist->OnCollisionEnter(combat_test::ContactWith(trunk, trunk->transform().position()));
    EXPECT_NEAR(Health(ph), down ? 1.0f : 0.85f, 1e-5f) << (down ? "down" : "standing");
    EXPECT_EQ(ph->receiveHit, !down);
  }
}

// In the bot's fights nobody lands a blow after its own health ran out, and the
// side that went down first never wins.
TEST(DownedFighter, InBotFightsNoBlowComesFromAFighterThatIsDown) {
  for (const char* level : {"arena.json", "weapons.json"}) {
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      FightOptions o;
      o.level = std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + level;
      o.seed = seed;
      o.input = "bot";
      o.maxSeconds = 60;
      FightSession session(o);
      const FightReport r = session.Run();
      std::set<std::string> down;
      std::string firstDown;
      for (const HitEntry& h : r.hits) {
        EXPECT_FALSE(down.count(h.attacker)) << level << " seed " << seed << ": " << h.attacker << " struck at " << h.t
                                             << " while down";
        if (h.health <= 0 && down.insert(h.target).second && firstDown.empty()) firstDown = h.target;
      }
      if (!firstDown.empty() && r.winner) {
        EXPECT_NE(*r.winner, firstDown) << level << " seed " << seed;
      }
    }
  }
}

TEST(DownedFighter, BothSidesDownInTheSameFrameIsADraw) {
  FightOptions o;
  o.level = std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json";
  o.input = "idle";
  FightSession session(o);
  for (int i = 0; i < 30; ++i) session.Step();
  for (const auto& f : session.fighters()) f.hits->SetForce();
  while (session.Step()) {
  }
  const FightReport r = session.Report();
  EXPECT_FALSE(r.winner.has_value());
  EXPECT_TRUE(r.draw);
  const Json j = Json::parse(FightReportJson(r));
  EXPECT_TRUE(j["winner"].is_null());
  EXPECT_EQ(j["draw"], true);
  EXPECT_NE(FightReportText(r).find("result: draw"), std::string::npos) << FightReportText(r);

  // One side first, the other a frame later: the first one down loses.
  FightSession later(o);
  for (int i = 0; i < 30; ++i) later.Step();
  later.fighters()[1].hits->SetForce();
  later.Step();
  later.fighters()[0].hits->SetForce();
  while (later.Step()) {
  }
  const FightReport r2 = later.Report();
  EXPECT_FALSE(r2.draw);
  ASSERT_TRUE(r2.winner.has_value());
  EXPECT_EQ(*r2.winner, later.fighters()[0].stats.tag);
}

}  // namespace
}  // namespace fight_test
