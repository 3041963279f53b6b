// Health bars: remotely tuned damage per role (read at every use), the bar
// templates' health contract, and the controller that creates and links one bar
// per fighter.
#include <gtest/gtest.h>

#include <cmath>

#include "CombatTestSupport.h"

using namespace combat_test;

namespace {

// Checks that a hit's damage comes from the remote settings and ends up as lost health on the
// right bar. The first tests read the damage fractions from HealthTarget itself, then send the hit
// event to bars made from the templates and follow tempValue down. Later tests reach the bars
// through TakeHit on small fighters and through the controller, which gets a frame to build and
// link them. The remote store is one shared instance, so the table-driven tests clear it before
// each case.
class HealthbarTest : public ::testing::Test, public CombatFixture {};

// One remote store and the fractions of a full bar it must yield. Store values are text holding
// whole percent, so "40" becomes 0.40; an absent key, or text that is not a whole number, gives
// the default 0.15.
struct DamageCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> store;
  float player, enemy, boss;
};

TEST_F(HealthbarTest, DamagePropertiesFollowTheRemoteStoreOnEveryRead) {
  const DamageCase cases[] = {
      {"empty store", {}, 0.15f, 0.15f, 0.15f},
      {"player 40", {{"player_damage", "40"}}, 0.40f, 0.15f, 0.15f},
      {"all three", {{"player_damage", "5"}, {"enemy_damage", "100"}, {"boss_damage", " 25 "}}, 0.05f, 1.0f, 0.25f},
      {"not whole numbers", {{"player_damage", "0.5"}, {"enemy_damage", "1,000"}, {"boss_damage", "lots"}}, 0.15f,
       0.15f, 0.15f},
  };
  // One component serves all the cases, so a value cached from an earlier case would fail the
  // next.
  GameObject* bar = scene().CreateObject("Bar");
  auto* target = bar->AddComponent<HealthTarget>();
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteConfig::GetInstance().Clear();
    SetRemote(c.store);
    EXPECT_FLOAT_EQ(target->playerDamage(), c.player);
    EXPECT_FLOAT_EQ(target->enemyDamage(), c.enemy);
    EXPECT_FLOAT_EQ(target->bossDamage(), c.boss);
    // The state machines read them by name.
    Value v;
    ASSERT_TRUE(GetFieldValue(*target, "enemyDamage", v));
    EXPECT_FLOAT_EQ(v.AsFloat(), c.enemy);
  }
}

// A bar template and the remote key whose damage that bar loses, which belongs to the opposing
// role.
struct BarCase {
  const char* barTemplate;
  const char* key;
};

// A role's damage is what its blows take off: the player's bar loses the
// damage of the side it fights, the opponents' bars lose the player's damage.
TEST_F(HealthbarTest, EachRoleBarStartsFullAndSubtractsItsOpponentsDamagePerHit) {
  const BarCase cases[] = {{"PlayerHealthbar", "enemy_damage"},
                           {"PlayerHealthbarBoss", "boss_damage"},
                           {"EnemyHealthbar", "player_damage"},
                           {"BossHealthbar", "player_damage"}};
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.barTemplate);
    // The enemy and boss bars share player_damage, and each case ends with its key at 70. Without
    // this clear the boss bar's first hit would take 0.70 instead of the default 0.15.
    RemoteConfig::GetInstance().Clear();
    GameObject* bar = Instantiate(Resources::Load(c.barTemplate));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tag, "Healthbar");
    ASSERT_NE(bar->GetComponent<HealthTarget>(), nullptr);
    StateMachineComponent* m = StateMachineComponent::Find(bar);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->GetFloat("tempValue"), 1.0f);
    m->SendEvent("Reduce Health Bar");
    EXPECT_NEAR(m->GetFloat("tempValue"), 0.85f, 1e-6f) << "updated before the send returns";
    m->SendEvent("Reduce Health Bar");
    EXPECT_NEAR(m->GetFloat("tempValue"), 0.70f, 1e-6f);
    // A changed remote value applies at the next hit; the other roles' keys do not matter.
    SetRemote({{c.key, "70"}, {"unrelated", "1"}});
    // The bar stood at 0.70 after two default hits, so 70 percent empties it: 0.70 - 0.70 = 0.
    m->SendEvent("Reduce Health Bar");
    EXPECT_NEAR(m->GetFloat("tempValue"), 0.0f, 1e-6f);
    engine.RunFrame();
  }
}

// 100 percent is 1.0, a full bar, so one blow leaves the enemy at 0 and dead. The player's bar
// loses enemy_damage instead, which is unset here, so a blow leaves it at 0.85.
TEST_F(HealthbarTest, RaisedPlayerDamageKillsTheEnemyOnTheFirstHit) {
  SetRemote({{"player_damage", "100"}});
  MiniFighter player = MakeFighter(scene(), "Player", "Player", {0, 0, 0}, "PlayerHealthbar");
  MiniFighter enemy = MakeFighter(scene(), "Enemy", "Enemy", {0, 0, 3}, "EnemyHealthbar");
  engine.RunFrame();
  EXPECT_TRUE(enemy.hits->TakeHit(enemy.torso, enemy.torso->transform().position(), {0, 0, 1}));
  EXPECT_TRUE(enemy.hits->dead);
  EXPECT_TRUE(player.hits->TakeHit(player.torso, player.torso->transform().position(), {0, 0, -1}));
  EXPECT_FALSE(player.hits->dead);
  EXPECT_NEAR(player.Health(), 0.85f, 1e-6f);
}

class HealthbarsControllerTest : public HealthbarTest {
 protected:
  // A false flag leaves that role's template null. The fields are filled in after AddComponent, so
  // the tests run a frame before they look for bars.
  GameObject* Controller(bool player, bool enemy, bool boss) {
    GameObject* o = scene().CreateObject("Bars");
    auto* c = o->AddComponent<HealthbarsController>();
    c->healthbarsCanvasTemplate = Resources::Load("HealthbarsCanvas");
    c->playerHealthbarTemplate = player ? Resources::Load("PlayerHealthbar") : nullptr;
    c->enemyHealthbarTemplate = enemy ? Resources::Load("EnemyHealthbar") : nullptr;
    c->bossHealthbarTemplate = boss ? Resources::Load("BossHealthbar") : nullptr;
    return o;
  }
  std::vector<GameObject*> Bars() { return scene().FindGameObjectsWithTag("Healthbar"); }
};

TEST_F(HealthbarsControllerTest, OnePlayerThreeEnemiesGiveOneCanvasWithFourLinkedBars) {
  std::vector<MiniFighter> fighters = {MakeFighter(scene(), "Player", "Player", {0, 0, 0}, ""),
                                       MakeFighter(scene(), "E1", "Enemy", {0, 0, 3}, ""),
                                       MakeFighter(scene(), "E2", "Enemy", {0, 0, 6}, ""),
                                       MakeFighter(scene(), "E3", "Enemy", {0, 0, 9}, "")};
  // The boss template is set but no boss exists, so four bars rather than five show that a
  // template alone makes none.
  Controller(true, true, true);
  engine.RunFrame();
  const std::vector<GameObject*> bars = Bars();
  ASSERT_EQ(bars.size(), 4u);
  GameObject* canvas = bars[0]->parent();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(scene().FindGameObjectsWithTag("Healthbar").size(), 4u);
  for (size_t i = 0; i < fighters.size(); ++i) {
    SCOPED_TRACE(fighters[i].root->name);
    GameObject* bar = fighters[i].hits->healthBarFSM;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent(), canvas);
    EXPECT_EQ(bar->GetComponent<HealthTarget>()->targetCharacter, fighters[i].root);
    EXPECT_EQ(bars[i], bar) << "player first, then the enemies in search order";
  }
  // The linked bars hold the health: a hit on E2 lowers only E2's bar.
  fighters[2].hits->TakeHit(fighters[2].torso, {0, 1, 6}, {0, 0, 1});
  EXPECT_NEAR(StateMachineComponent::Find(fighters[2].hits->healthBarFSM)->GetFloat("tempValue"), 0.85f, 1e-6f);
  EXPECT_FLOAT_EQ(StateMachineComponent::Find(fighters[1].hits->healthBarFSM)->GetFloat("tempValue"), 1.0f);
}

// Two ways for a role to drop out: the boss is present without a template, and the enemy template
// has no enemy to serve. Only the player's bar remains.
TEST_F(HealthbarsControllerTest, MissingRoleOrTemplateSkipsOnlyThatRole) {
  MiniFighter player = MakeFighter(scene(), "Player", "Player", {0, 0, 0}, "");
  MiniFighter boss = MakeFighter(scene(), "Boss", "Boss", {0, 0, 3}, "");
  Controller(true, true, false);  // no boss template, no enemies in the level
  engine.RunFrame();
  EXPECT_EQ(Bars().size(), 1u);
  EXPECT_NE(player.hits->healthBarFSM, nullptr);
  EXPECT_EQ(boss.hits->healthBarFSM, nullptr);
  // Without a bar the boss cannot lose health, and it does not die.
  EXPECT_TRUE(boss.hits->TakeHit(boss.torso, {0, 1, 3}, {0, 0, 1}));
  EXPECT_FALSE(boss.hits->dead);
}

}  // namespace
