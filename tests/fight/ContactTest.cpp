// Strike contacts: which collisions of an armed part count as hits, once per
// strike, the knock-back of a hit and of the killing blow, the landed-hit
// observer, and the weapon contacts (armed, thrown, never against a boss).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CombatTestSupport.h"
#include "combat/WeaponItem.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

using namespace combat_test;

namespace {

// The player stands at z = 0, the enemy at z = 3 and an armed fist of the player between them at z
// = 1. Most tests skip the physics and hand a made-up contact straight to OnCollisionEnter, then
// read the outcome from the health bar and from the attacker's hitTargets. A strike goes on until
// Attack is called, so a test that wants a second hit on the same opponent has to call it first.
class ContactTest : public ::testing::Test, public CombatFixture {
 protected:
  void SetUp() override {
    player = MakeFighter(scene(), "Player", "Player", {0, 0, 0}, "PlayerHealthbar");
    enemy = MakeFighter(scene(), "Enemy", "Enemy", {0, 0, 3}, "EnemyHealthbar");
    fist = MakeFist(scene(), player.root, {0, 1.2f, 1}, true);
    engine.RunFrame();  // first enable: the fist finds its fighter
  }
  // Only the enemy's bar is watched, so a hit on anyone else would return false here.
  bool Strike(Hand* h, GameObject* struck) {
    const float before = enemy.Health();
    h->OnCollisionEnter(ContactWith(struck, struck->transform().position()));
    return enemy.Health() != before;
  }

 public:
  // Public because the lambdas in the rule table reach the fighters from outside the class.
  MiniFighter player, enemy;
  Hand* fist = nullptr;
};

TEST_F(ContactTest, FistFindsItsFighterThroughTheNearestRedirectorAbove) {
  EXPECT_EQ(fist->redirector(), player.root->GetComponent<Redirector>());
  EXPECT_EQ(fist->hitController(), player.hits);
  // The search starts at the parent. The torso finds the Redirector on its root, but the root has
  // no parent, so its own Redirector goes unseen and the result is null.
  EXPECT_EQ(Hand::ChecRedirectorForThisCollider(enemy.torso), enemy.root->GetComponent<Redirector>());
  // The struck object itself is never examined.
  EXPECT_EQ(Hand::ChecRedirectorForThisCollider(enemy.root), nullptr);
}

struct RuleCase {
  const char* what;
  // A function and not a pointer, so that extra objects are created only when their row runs,
  // inside the live scene.
  std::function<GameObject*(ContactTest&, Scene&)> struck;  // returns the object the fist touches
  bool lands;
};

TEST_F(ContactTest, OnlyArmedContactsWithAnotherFightersHitPartsLand) {
  const RuleCase cases[] = {
      {"enemy torso", [](ContactTest& t, Scene&) { return t.enemy.torso; }, true},
      {"enemy pelvis", [](ContactTest& t, Scene&) { return t.enemy.hips; }, true},
      {"own body part", [](ContactTest& t, Scene&) { return t.player.torso; }, false},
      {"enemy part that takes no hits",
       [](ContactTest& t, Scene& s) { return FloatingPart(s, "Shield", t.enemy.root, {0, 1, 3}, 1); }, false},
      {"scenery left Untagged", [](ContactTest&, Scene& s) { return FloatingPart(s, "Crate", nullptr, {0, 1, 2}, 1); },
       false},
      {"a root with a Redirector but tagged like the attacker's",
       [](ContactTest&, Scene& s) { return MakeFighter(s, "Twin", "Player", {0, 0, 6}, "PlayerHealthbar").torso; },
       false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Begins a new strike for every row. Without it the pelvis row would be refused, since its
    // owner was already hit by the torso row.
    player.hits->Attack();
    GameObject* struck = c.struck(*this, scene());
    const size_t before = player.hits->hitTargets.size();
    const float health = enemy.Health();
    fist->OnCollisionEnter(ContactWith(struck, struck->transform().position()));
    // The count is compared as a difference, so it doesn't matter whether Attack leaves earlier
    // targets in the list.
    EXPECT_EQ(player.hits->hitTargets.size() - before, c.lands ? 1u : 0u);
    if (c.lands) {
      // With no damage configured a hit costs 0.15, so the two landing rows take the bar from 1 to
      // 0.85 and then 0.70.
      EXPECT_NEAR(enemy.Health(), health - 0.15f, 1e-5f);
    }
  }
}

TEST_F(ContactTest, DisarmedFistNeverStrikes) {
  fist->attacked = false;
  // Even a huge speed must not count: being armed is the condition, not how fast the part moves.
  fist->velocities = {Vector3(0, 0, 500), Vector3(0, 0, 500)};
  EXPECT_FALSE(Strike(fist, enemy.torso));
  EXPECT_TRUE(player.hits->hitTargets.empty());
}

TEST_F(ContactTest, TwoEnemiesNeverHitEachOther) {
  MiniFighter other = MakeFighter(scene(), "Enemy2", "Enemy", {0, 0, 5}, "EnemyHealthbar");
  Hand* enemyFist = MakeFist(scene(), other.root, {0, 1.2f, 4}, true);
  // The new fist looks up its fighter when first enabled, so a frame has to pass before it can
  // strike.
  engine.RunFrame();
  EXPECT_FALSE(Strike(enemyFist, enemy.torso));
}

// The fighter sits one level below an object tagged "RootPlayer", and the contact must still
// resolve to the inner fighter. Both sides record it: the attacker lists the target and the target
// sets receiveHit.
TEST_F(ContactTest, PlayerBelowARootPlayerObjectIsFoundByClimbing) {
  GameObject* outer = scene().CreateObject("PlayerRig");
  outer->tag = "RootPlayer";
  MiniFighter inner = MakeFighter(scene(), "Inner", "Player", {0, 0, -3}, "PlayerHealthbar", outer);
  Hand* enemyFist = MakeFist(scene(), enemy.root, {0, 1.2f, 2}, true);
  engine.RunFrame();
  const float before = inner.Health();
  enemyFist->OnCollisionEnter(ContactWith(inner.torso, inner.torso->transform().position()));
  EXPECT_NEAR(inner.Health(), before - 0.15f, 1e-5f);
  ASSERT_EQ(enemy.hits->hitTargets.size(), 1u);
  EXPECT_EQ(enemy.hits->hitTargets[0], inner.hits);
  EXPECT_TRUE(inner.hits->receiveHit);
}

TEST_F(ContactTest, OneHitPerOpponentPerStrikeUntilTheNextAttack) {
  EXPECT_TRUE(Strike(fist, enemy.torso));
  EXPECT_FALSE(Strike(fist, enemy.torso)) << "second contact of the same strike";
  EXPECT_FALSE(Strike(fist, enemy.hips)) << "another part of the same opponent";
  player.hits->Attack();
  EXPECT_TRUE(Strike(fist, enemy.hips)) << "a new strike";
  // Two of the four contacts landed: 1 - 2 * 0.15 = 0.70.
  EXPECT_NEAR(enemy.Health(), 0.70f, 1e-5f);
  EXPECT_TRUE(enemy.hits->receiveHit);
}

TEST_F(ContactTest, KnockBackIsOneHundredAndTwoHundredForTheKillingBlow) {
  // A configured damage of 50 takes 0.5 off the bar, so the second hit is the killing blow.
  SetRemote({{"player_damage", "50"}});
  LogCapture log;
  Rigidbody* torso = enemy.torso->GetComponent<Rigidbody>();
  Rigidbody* hips = enemy.hips->GetComponent<Rigidbody>();
  // The fist moves along +Z (and a little up): only the direction counts.
  fist->velocities = {Vector3(0, 1, 4), Vector3(0, 1, 6)};
  // The sum of the two samples points the same way as their mean (0, 1, 5), which is enough once
  // normalised.
  const Vector3 dir = Normalized(Vector3(0, 2, 10));

  EXPECT_TRUE(Strike(fist, enemy.torso));
  EXPECT_NEAR(enemy.Health(), 0.5f, 1e-5f);
  // The push is applied by the next physics step, so velocities can't be read straight after the
  // contact.
  engine.RunFrame();
  EXPECT_NEAR(Dot(torso->velocity(), dir), 100.0f, 1.0f);  // mass 1
  // The direction is normalised again after its height is dropped: 100 / 2 gives 50 along z.
  // Merely cutting off y would leave about 49, outside the tolerance.
  EXPECT_NEAR(hips->velocity().z, 50.0f, 0.5f);             // mass 2, horizontal part only
  EXPECT_NEAR(hips->velocity().y, 0.0f, 0.1f);
  EXPECT_FALSE(enemy.hits->dead);

  // Clears the first knock-back, so the speeds read below come from the killing blow alone.
  torso->SetVelocity({0, 0, 0});
  hips->SetVelocity({0, 0, 0});
  fist->velocities = {Vector3(0, 1, 4), Vector3(0, 1, 6)};  // the fist samples its own motion every step
  player.hits->Attack();
  EXPECT_TRUE(Strike(fist, enemy.torso));
  engine.RunFrame();
  EXPECT_TRUE(enemy.hits->dead);
  EXPECT_EQ(enemy.hits->forceFactor, 200);
  EXPECT_NEAR(Dot(torso->velocity(), dir), 200.0f, 2.0f);
  EXPECT_NEAR(hips->velocity().z, 100.0f, 1.0f);
  EXPECT_TRUE(log.Contains("Enemy SetForce "));

  // A dead fighter takes no more hits.
  player.hits->Attack();
  EXPECT_FALSE(Strike(fist, enemy.torso));
}

TEST_F(ContactTest, ObserverHearsEveryLandedHitWithTheHealthLeft) {
  std::vector<LandedHit> heard;
  // The observer is static and this one captures a local vector, so the previous one must be put
  // back before the test ends.
  Hand::HitObserver previous = Hand::SetHitObserver([&](const LandedHit& h) { heard.push_back(h); });
  Strike(fist, enemy.torso);
  Strike(fist, enemy.torso);  // refused: not reported
  Hand::SetHitObserver(previous);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].attacker, player.hits);
  EXPECT_EQ(heard[0].target, enemy.hits);
  EXPECT_EQ(heard[0].struckPart, enemy.torso);
  EXPECT_EQ(heard[0].striker, fist->gameObject());
  EXPECT_NEAR(heard[0].remainingHealth, 0.85f, 1e-5f);
}

TEST_F(ContactTest, VelocityIsTheMeanOfTheLastTwoPhysicsSteps) {
  Hand* h = MakeFist(scene(), player.root, {0, 1, 0}, false);
  h->velocities = {Vector3(0, 0, 0), Vector3(0, 0, 0)};
  engine.RunFrame();  // the first sample is measured from the origin
  Rigidbody* rb = h->GetComponent<Rigidbody>();
  rb->SetVelocity({0, 0, 3});
  // The fist starts at y = 1, so its first sample, measured from the origin, is a false jump. Ten
  // frames push it out of the two-sample window and leave only the steady speed of 3.
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  EXPECT_NEAR(h->Velocity().z, 3.0f, 0.05f);
  EXPECT_NEAR(h->Velocity().y, 0.0f, 0.05f);
  // The newest sample is 9 and the remaining one about 3, so the mean is 6.
  h->SetVelocity({0, 0, 9});  // pushes one sample: mean of 9 and ~3
  EXPECT_NEAR(h->Velocity().z, 6.0f, 0.05f);
}

TEST_F(ContactTest, ArmedFistLandsThroughARealCollision) {
  engine.RunFrames(3);  // let the velocity samples settle (the first is taken from the origin)
  fist->gameObject()->GetComponent<Rigidbody>()->SetVelocity({0, 0, 6});
  // The fist has about 1.8 units to cover between the two boxes, roughly 0.3 s at speed 6. The
  // frame limit keeps a miss from looping for ever, and the loop stops as soon as either fighter
  // records a hit.
  for (int i = 0; i < 60 && enemy.hits->hitTargets.empty() && player.hits->hitTargets.empty(); ++i) engine.RunFrame();
  ASSERT_EQ(player.hits->hitTargets.size(), 1u);
  EXPECT_NEAR(enemy.Health(), 0.85f, 1e-5f);
  engine.RunFrames(3);  // the knock-back acts at the next physics step
  EXPECT_GT(enemy.torso->GetComponent<Rigidbody>()->velocity().z, 50.0f);
}

// --- Weapons.

class WeaponContactTest : public ContactTest {
 protected:
  // The base set-up comes first, because the weapon looks for a player fighter when it is first
  // enabled, in the frame at the end.
  void SetUp() override {
    ContactTest::SetUp();
    weapon = scene().CreateObject("Bat");
    weapon->tag = "Weapon";
    weapon->transform().SetPosition({0, 1.2f, 1.5f});
    auto* rb = weapon->AddComponent<Rigidbody>();
    rb->useGravity = false;
    item = weapon->AddComponent<WeaponItem>();
    blade = FloatingPart(scene(), "Blade", weapon, {0, 1.2f, 1.6f}, 0.5f);
    blade->AddComponent<WeaponCollider>();
    item->velocities = {Vector3(0, 0, 5), Vector3(0, 0, 5)};
    engine.RunFrame();
  }
  // The contact enters through the collider component on the blade, a child, which passes it up to
  // the WeaponItem on the weapon itself.
  void Touch(GameObject* struck) {
    blade->GetComponent<WeaponCollider>()->OnCollisionEnter(ContactWith(struck, struck->transform().position()));
  }
  GameObject* weapon = nullptr;
  WeaponItem* item = nullptr;
  GameObject* blade = nullptr;
};

TEST_F(WeaponContactTest, WeaponStrikesForThePlayerOnlyWhileArmed) {
  EXPECT_EQ(item->hitController(), player.hits);
  LogCapture log;
  Touch(enemy.torso);
  // The contact is forwarded even while the weapon lies idle; it is the item, not the blade, that
  // refuses to do damage.
  EXPECT_EQ(log.Count("child collided"), 1);
  EXPECT_NEAR(enemy.Health(), 1.0f, 1e-5f) << "lying weapon";
  item->attacked = true;
  // Arming the weapon and starting the strike are separate: the weapon has its own flag, while the
  // once-per-strike list belongs to the player's hit controller.
  player.hits->Attack();
  Touch(enemy.torso);
  Touch(enemy.torso);
  EXPECT_NEAR(enemy.Health(), 0.85f, 1e-5f) << "once per strike";
  EXPECT_EQ(player.hits->hitTargets.size(), 1u);
}

// A thrown weapon needs no arming and isn't held to one hit per strike, so three contacts take 3 *
// 0.15 and leave 0.55.
TEST_F(WeaponContactTest, ThrownWeaponHitsTheSameEnemyOnEveryCollision) {
  auto* machine = weapon->AddComponent<StateMachineComponent>();
  // "Take Damage" is accepted from any state, adds 1 and returns to Idle on FINISHED, so the
  // variable counts the contacts the weapon reported.
  machine->LoadDefinition(Json::parse(R"({
    "variables": {"damageTaken": {"type": "int", "value": 0}},
    "states": [{"name": "Idle", "actions": [], "transitions": {}},
               {"name": "Hurt", "actions": [{"action": "AddToVariable", "variable": "damageTaken", "amount": 1}],
                "transitions": {"FINISHED": "Idle"}}],
    "globalTransitions": {"Take Damage": "Hurt"}})"));
  item->weaponStateMachine = machine;
  item->throwed = true;
  for (int i = 0; i < 3; ++i) Touch(enemy.torso);
  EXPECT_NEAR(enemy.Health(), 0.55f, 1e-5f);
  EXPECT_EQ(machine->GetInt("damageTaken"), 3);
}

TEST_F(WeaponContactTest, WeaponContactsWithBossOrPlayerAreNeverForwarded) {
  MiniFighter boss = MakeFighter(scene(), "Boss", "Boss", {0, 0, 8}, "BossHealthbar");
  item->throwed = true;
  LogCapture log;
  Touch(boss.torso);
  Touch(player.torso);
  // A count of zero shows that the blade drops these contacts itself, before the item sees them,
  // although a thrown weapon would otherwise hit.
  EXPECT_EQ(log.Count("child collided"), 0);
  EXPECT_NEAR(boss.Health(), 1.0f, 1e-5f);
  EXPECT_NEAR(player.Health(), 1.0f, 1e-5f);
}

TEST_F(WeaponContactTest, NoPlayerFighterLeavesTheWeaponInert) {
  // The fixture's own scene already holds a player, so a second engine supplies one without.
  Engine other;
  other.SetAssetDir(RAGBRAWL_ASSET_DIR);
  MiniFighter e = MakeFighter(other.scene(), "Enemy", "Enemy", {0, 0, 3}, "EnemyHealthbar");
  GameObject* w = other.scene().CreateObject("Bat");
  auto* lone = w->AddComponent<WeaponItem>();
  GameObject* b = FloatingPart(other.scene(), "Blade", w, {0, 1, 1}, 0.5f);
  b->AddComponent<WeaponCollider>();
  // Capturing starts before the first frame, because the search for a player, and its warning,
  // happen there.
  LogCapture log;
  other.RunFrame();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "finds no player fighter"));
  // Even thrown, the weapon has no hit controller to strike for, so the contact leaves the enemy's
  // bar full.
  lone->throwed = true;
  b->GetComponent<WeaponCollider>()->OnCollisionEnter(ContactWith(e.torso, e.torso->transform().position()));
  EXPECT_NEAR(e.Health(), 1.0f, 1e-5f);
}

}  // namespace
