// Strikes and special moves of whole fighters in the levels: the key punch
// (wind-up while held, throw on release, armed until the recovery), hits landing
// once per strike, each special move's course, the cancel key, remote damage in
// the arena, and the weapon grip and weapon punch.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "FightTestSupport.h"
#include "combat/Hand.h"
#include "combat/HandContact.h"
#include "combat/HealthTarget.h"
#include "combat/WeaponItem.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "services/RemoteConfig.h"

using namespace fight_test;

namespace {

// Compares the four components exactly. This works because the tests look for targets that are
// assigned as written, such as the non-normalised 3, 0, 0, 1. A negated quaternion counts as
// different although it turns the same way.
bool SameQuat(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Gives null for a missing body as well as for a body without a Hand, so assert the result once
// before reading its fields.
Hand* HandOn(Rigidbody* body) { return body ? body->gameObject()->GetComponent<Hand>() : nullptr; }

// Reads the bar's value from the state machine on the health bar object. Without a fighter, bar or
// machine it gives -1, which no expected health matches, so a missing bar fails the test instead
// of passing for an empty one.
float Health(HitController* h) {
  auto* m = h && h->healthBarFSM ? StateMachineComponent::Find(h->healthBarFSM) : nullptr;
  return m ? m->GetFloat("tempValue", -1) : -1;
}

// Each fight's engine starts with an empty remote store.
class StrikeTest : public ::testing::Test {};

TEST_F(StrikeTest, HeldKeyKeepsTheArmWoundUpAndReleaseThrowsInThatFrame) {
  FightScene s("arena.json");
  RagdollCharacter* p = s.Fighter("Player");
  ASSERT_NE(HandOn(p->RightHand), nullptr);
  s.Run(0.5);
  p->StartFight();
  s.driver.held = {KeyCode::E};
  s.Run(1.0);
  EXPECT_TRUE(p->punchingRight);
  // The target is still the wind-up pose after a full second, so only the release ends it; a held
  // key has no time limit here.
  EXPECT_TRUE(SameQuat(p->PartJoint(RagdollCharacter::kLowerRightArm)->targetRotation, Quat(3, 0, 0, 1)));
  EXPECT_FALSE(HandOn(p->RightHand)->attacked);

  s.driver.held = {};
  // Exactly one frame: the checks below must hold in the first frame that sees the key up. A
  // longer run would hide a throw that comes late.
  s.engine().RunFrame();
  EXPECT_FALSE(p->punchingRight);
  EXPECT_TRUE(SameQuat(p->PartJoint(RagdollCharacter::kLowerRightArm)->targetRotation, IdentityQuat()));
  EXPECT_TRUE(SameQuat(p->PartJoint(RagdollCharacter::kUpperRightArm)->targetRotation, IdentityQuat()));
  EXPECT_EQ(p->PartJoint(RagdollCharacter::kUpperRightArm)->angularXMotion, ConfigurableJointMotion::Free);
  EXPECT_TRUE(HandOn(p->RightHand)->attacked) << "armed at the throw (the enemy's head is the target)";
  // The two waits bracket the 0.3 s recovery: at 0.25 s the fist is still armed, at 0.35 s no
  // longer. That leaves about 0.05 s on either side for whole frames.
  s.Run(0.25);
  EXPECT_TRUE(HandOn(p->RightHand)->attacked);
  s.Run(0.1);
  EXPECT_FALSE(HandOn(p->RightHand)->attacked) << "disarmed 0.3 s after the throw";
  EXPECT_EQ(p->PartJoint(RagdollCharacter::kUpperRightArm)->angularXMotion, ConfigurableJointMotion::Limited);
}

// No key is held here. The request itself raises the strike's flag and autoAttack, and both must
// drop without further input when the hold time has run out.
TEST_F(StrikeTest, RequestedStrikesHoldForTheirRandomTimeThenThrowByThemselves) {
  FightScene s("arena.json");
  RagdollCharacter* p = s.Fighter("Player");
  s.Run(0.5);
  p->StartFight();
  struct Case {
    const char* what;
    std::function<void()> request;
    // Points into the fighter, so each read sees the current frame's value; it is valid only while
    // the scene lives.
    bool* flag;
    float minHold, maxHold;
  } cases[] = {
      {"right punch", [&] { p->PlayerPunchingRightFSM(); }, &p->punchingRight, 0.25f, 0.5f},
      {"left punch", [&] { p->PlayerPunchingLefttFSM(); }, &p->punchingLeft, 0.25f, 0.5f},
      {"right kick", [&] { p->PlayerKickingRighttFSM(); }, &p->kickingRight, 0.3f, 0.6f},
      {"left kick", [&] { p->PlayerKickingLefttFSM(); }, &p->kickingLeft, 0.3f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.request();
    EXPECT_TRUE(*c.flag);
    EXPECT_TRUE(p->autoAttack);
    // Frames are stepped singly so the measured hold is off by little more than one frame. The 2 s
    // limit ends the loop if the flag never drops, and the check after it then fails.
    const double requestedAt = s.time();
    while (*c.flag && s.time() - requestedAt < 2.0) s.engine().RunFrame();
    const double thrownAt = s.time() - requestedAt;
    EXPECT_FALSE(*c.flag);
    EXPECT_FALSE(p->autoAttack);
    // The slack covers whole frames: a right punch with a hold of 0.25 to 0.5 s passes from 0.23
    // to 0.55 s.
    EXPECT_GE(thrownAt, c.minHold - 0.02);
    EXPECT_LE(thrownAt, c.maxHold + 0.05);
    // Lets this strike recover, which takes a punch 0.3 s, before the next case makes its request
    // on the same fighter.
    s.Run(0.5);
  }
}

TEST_F(StrikeTest, PunchesOnTheEnemyLandOncePerStrike) {
  FightScene s("arena.json");
  RagdollCharacter* p = s.Fighter("Player");
  RagdollCharacter* e = s.Fighter("Enemy");
  HitController* eh = s.Hits("Enemy");
  // Hits are filed under the value strike has when they land; number 0 collects those that land
  // during the approach.
  std::map<int, int> hitsPerStrike;  // strike number -> landed hits
  int strike = 0;
  // The observer is shared by all hands and holds references to this test's locals. It must be put
  // back before they go, so no ASSERT, which would return early, belongs between here and the
  // restoring call.
  Hand::HitObserver previous = Hand::SetHitObserver([&](const LandedHit& h) {
    if (h.attacker == s.Hits("Player")) hitsPerStrike[strike]++;
  });
  // An arm's length: the fist reaches about 0.6 past the own pelvis, so strike
  // from well inside that.
  constexpr float kReach = 0.75f;
  s.Run(0.5);
  s.driver.stick = {1, 0};
  while (PelvisPosition(*e).z - PelvisPosition(*p).z > kReach && s.time() < 10) s.Run(0.05);
  s.driver.stick = {0, 0};
  // Five landed punches leave the enemy standing (and the level does not end).
  auto landedSoFar = [&] {
    int n = 0;
    for (const auto& [k, count] : hitsPerStrike) n += count;
    return n;
  };
  // The enemy hits back; a downed player ends the level (and its objects).
  HitController* ph = s.Hits("Player");
  // At most five hits of 0.15 each leave the enemy with 0.25 of its health. The limit of 12
  // strikes ends the loop when punches keep missing.
  for (strike = 1; strike <= 12 && !eh->dead && !ph->dead && landedSoFar() < 5; ++strike) {
    // Odd strikes use E, even ones Q. The 0.3 s hold winds up, and the 0.5 s after release
    // outlasts the armed time, so a hit is counted under its own strike.
    s.driver.held = {strike % 2 ? KeyCode::E : KeyCode::Q};
    s.Run(0.3);
    s.driver.held = {};
    s.Run(0.5);
    // The loop's own condition is tested only after the positions below have been read, so a
    // downed player has to be caught here.
    if (ph->dead) break;
    if (PelvisPosition(*e).z - PelvisPosition(*p).z > kReach) {
      s.driver.stick = {1, 0};
      // Closes the gap again for at most 20 steps of 0.05 s, that is 1 s. The strike number has
      // not moved on yet, so a late hit still counts against the same punch.
      for (int i = 0; i < 20 && PelvisPosition(*e).z - PelvisPosition(*p).z > kReach; ++i) s.Run(0.05);
      s.driver.stick = {0, 0};
    }
  }
  Hand::SetHitObserver(previous);
  int landed = 0;
  for (const auto& [n, count] : hitsPerStrike) {
    EXPECT_LE(count, 1) << "strike " << n;
    landed += count;
  }
  EXPECT_GE(landed, 1) << "punches in reach land";
  // Ties the bar to the observed hits: three landed punches must leave 1 - 0.45 = 0.55.
  EXPECT_NEAR(Health(eh), 1.0f - 0.15f * static_cast<float>(landed), 1e-4f);
}

struct MoveCase {
  const char* name;
  // The fighter comes in as a parameter because each move gets a scene of its own, built after
  // this table.
  std::function<void(RagdollCharacter&)> start;
  // Checked at 0.15 s, 0.6 s and 1.5 s after the start.
  std::function<void(RagdollCharacter&, double at)> check;
};

TEST_F(StrikeTest, EachSpecialMoveRunsItsCourseAndTheFightGoesOn) {
  const MoveCase moves[] = {
      {"deneme1", [](RagdollCharacter& f) { f.deneme1(); },
       [](RagdollCharacter& f, double at) {
         // Only 0.15, 0.6 and 1.5 arrive as times, so the bounds in these checks pick single
         // samples: below 0.2 is the first, above 1.0 the last.
         if (at < 0.2) {
           EXPECT_TRUE(f.punchingRight || f.punchingLeft) << "punch wound up at 0.1";
         }
         if (at > 1.0) {
           EXPECT_FALSE(f.punchingRight || f.punchingLeft) << "thrown";
         }
         EXPECT_TRUE(f.isSpecialMove) << "until the 3 s countdown";
       }},
      {"deneme2", [](RagdollCharacter& f) { f.deneme2(); },
       [](RagdollCharacter& f, double at) {
         if (at < 0.2) {
           EXPECT_TRUE((f.kickingRight || f.kickingLeft) && f.canKick);
         }
         if (at > 1.0) {
           EXPECT_FALSE(f.kickingRight || f.kickingLeft || f.canKick);
         }
       }},
      {"deneme3", [](RagdollCharacter& f) { f.deneme3(); },
       [](RagdollCharacter& f, double at) {
         if (at < 0.2) {
           EXPECT_TRUE(f.kickingLeft && !f.kickingRight) << "only the left kick is kept";
           EXPECT_TRUE(SameQuat(f.PartJoint(RagdollCharacter::kUpperRightLeg)->targetRotation, Quat(3, 0, 0, 1)))
               << "the right leg stays drawn up";
         }
         if (at > 1.0) {
           EXPECT_FALSE(f.kickingLeft || f.canKick);
         }
       }},
      {"deneme4", [](RagdollCharacter& f) { f.deneme4(); },
       [](RagdollCharacter& f, double at) {
         if (at < 0.2) {
           EXPECT_TRUE(f.kickingRight && f.isSpecialMove);
         }
         // Holds for the samples at 0.6 and 1.5 s: the flag drops with the spin, well before the 3
         // s countdown would clear it, and stays down.
         if (at > 0.55) {
           EXPECT_FALSE(f.isSpecialMove) << "the spin's last update (720) ends the move";
         }
       }},
      {"deneme6", [](RagdollCharacter& f) { f.deneme6(); },
       [](RagdollCharacter& f, double at) {
         if (at < 0.2) {
           EXPECT_TRUE(f.isSpecialMove && !f.kickingRight);
         }
         // The upper bound keeps out the 1.5 s sample, by which time the kick must already be
         // thrown.
         if (at > 0.55 && at < 0.7) {
           EXPECT_TRUE(f.kickingRight && !f.isSpecialMove) << "kick wound at the flip's end";
         }
         if (at > 1.2) {
           EXPECT_FALSE(f.kickingRight);
         }
       }},
      {"deneme7", [](RagdollCharacter& f) { f.deneme7(); },
       [](RagdollCharacter& f, double at) {
         ConfigurableJoint* body = f.PartJoint(RagdollCharacter::kBody);
         // Looked up anew at each sample, since the move itself adds this component; the first
         // sample therefore does not rely on it.
         Hand* head = f.Head->gameObject()->GetComponent<Hand>();
         if (at < 0.2) {
           EXPECT_EQ(body->angularYMotion, ConfigurableJointMotion::Free) << "trunk free to bend";
         } else if (at < 1.0) {
           ASSERT_NE(head, nullptr) << "the headbutt adds the head's contact";
           EXPECT_TRUE(head->attacked);
         } else {
           EXPECT_FALSE(head->attacked);
           EXPECT_EQ(body->angularYMotion, ConfigurableJointMotion::Locked);
           EXPECT_EQ(body->angularZMotion, ConfigurableJointMotion::Locked);
           EXPECT_FALSE(f.isSpecialMove);
         }
       }},
  };
  for (const MoveCase& m : moves) {
    SCOPED_TRACE(m.name);
    // A fresh scene for each move, so no flags, timers or damage carry over from the one before.
    FightScene s("arena.json");
    RagdollCharacter* p = s.Fighter("Player");
    s.Run(0.5);
    LogCapture log;
    // Lets messages below Warning through, so that the angles 720 and 360 can be looked for in the
    // capture. The level is global and is set back to Warning after the run.
    Log::SetMinimumLevel(LogLevel::Info);
    m.start(*p);
    // Checked before any frame runs: the call itself sets the trunk's target.
    if (std::string(m.name) == "deneme7") {
      EXPECT_TRUE(SameQuat(p->PartJoint(RagdollCharacter::kBody)->targetRotation, Quat(0.4f, 0, 0, 1)))
          << "the trunk bends forward (as written, not normalised)";
    }
    EXPECT_TRUE(p->startFight);
    EXPECT_TRUE(p->isSpecialMove);
    EXPECT_FLOAT_EQ(p->autoRotateTimer, 3.0f);
    const double t0 = s.time();
    for (double at : {0.15, 0.6, 1.5}) {
      // Runs only the time still missing to the sample, for instance about 0.45 s from 0.15 to
      // 0.6, so frame rounding does not add up.
      s.Run(t0 + at - s.time());
      m.check(*p, at);
    }
    // Just past the 3 s of autoRotateTimer, which ends the moves that do not clear isSpecialMove
    // themselves.
    s.Run(t0 + 3.1 - s.time());
    Log::SetMinimumLevel(LogLevel::Warning);
    EXPECT_FALSE(p->isSpecialMove);
    if (std::string(m.name) == "deneme4") {
      EXPECT_TRUE(log.Contains("720"));
    }
    if (std::string(m.name) == "deneme6") {
      EXPECT_TRUE(log.Contains("360"));
    }
    // The fight goes on: a new request throws as usual.
    p->PlayerPunchingRightFSM();
    // Longer than the 0.5 s a requested punch is held at most, so it must have been thrown by now.
    s.Run(0.8);
    EXPECT_FALSE(p->punchingRight);
    EXPECT_FALSE(s.Hits("Player")->dead);
  }
}

TEST_F(StrikeTest, HoldingTheCancelKeyAtTheFollowUpCancelsIt) {
  for (int move : {1, 4}) {
    SCOPED_TRACE(move);
    FightScene s("arena.json");
    RagdollCharacter* p = s.Fighter("Player");
    s.Run(0.5);
    // Held from before the start until after the follow-up is due; deneme1 would wind up its punch
    // at 0.1 s, well inside the 0.3 s run.
    s.driver.held = {KeyCode::Z};
    if (move == 1) p->deneme1();
    else p->deneme4();
    s.Run(0.3);
    EXPECT_FALSE(p->punchingRight || p->punchingLeft || p->kickingRight) << "no follow-up requested";
    EXPECT_FALSE(p->autoAttack);
    // Cancelling drops the follow-up, not the move: deneme1 is still running. For deneme4 either
    // state passes, as its spin clears the flag by itself.
    EXPECT_TRUE(p->isSpecialMove || move == 4);
  }
}

struct DamageCase {
  const char* what;
  const char* key;
  const char* value;
  bool enemyDies, playerDies;
  float healthLeft;  // of a survivor after one hit
};

TEST_F(StrikeTest, RemoteDamageDecidesHowManyHitsAFighterTakes) {
  // Each key names the side that strikes: player_damage 100 fells the enemy, while the player
  // still loses the default 0.15 and keeps 0.85.
  const DamageCase cases[] = {
      {"empty store", nullptr, nullptr, false, false, 0.85f},
      {"player_damage 100", "player_damage", "100", true, false, 0.85f},
      {"enemy_damage 100", "enemy_damage", "100", false, true, 0.85f},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The values are set through the scene's setup callback because each fight's engine starts
    // with an empty store. The case without a key leaves it empty to test the defaults.
    FightScene s("arena.json", [&] {
      if (!c.key) return;
      // Keys and values are parallel arrays, here with one entry each, and the number is passed as
      // a string.
      Json doc = {{"tag", "t"}, {"data", {{"keys", {c.key}}, {"values", {c.value}}}}};
      RemoteConfig::GetInstance().Init(doc.dump());
    });
    s.Run(0.2);
    HitController* ph = s.Hits("Player");
    HitController* eh = s.Hits("Enemy");
    ASSERT_NE(ph->healthBarFSM, nullptr);
    ASSERT_NE(eh->healthBarFSM, nullptr);
    EXPECT_EQ(eh->healthBarFSM->GetComponent<HealthTarget>()->targetCharacter, eh->gameObject());
    EXPECT_EQ(s.engine().scene().Find("PlayerHealthBar"), nullptr) << "no hand-made bars left in the level";
    GameObject* ep = eh->hitBodyParts[0];
    GameObject* pp = ph->hitBodyParts[0];
    // Both hits are dealt directly and without a frame between them, so one fighter's defeat
    // cannot end the level before the other is hit.
    EXPECT_TRUE(eh->TakeHit(ep, ep->transform().position(), {0, 0, 1}));
    EXPECT_TRUE(ph->TakeHit(pp, pp->transform().position(), {0, 0, -1}));
    EXPECT_EQ(eh->dead, c.enemyDies);
    EXPECT_EQ(ph->dead, c.playerDies);
    if (!c.enemyDies) {
      EXPECT_NEAR(Health(eh), c.healthLeft, 1e-5f);
    }
    if (!c.playerDies) {
      EXPECT_NEAR(Health(ph), c.healthLeft, 1e-5f);
    }
  }
}

TEST_F(StrikeTest, PlayerGripsTheWeaponWithinTwoUnitsAndStrikesWithIt) {
  FightScene s("weapons.json");
  RagdollCharacter* p = s.Fighter("Player");
  GameObject* bat = s.Find("Bat");
  ASSERT_NE(bat, nullptr);
  auto* item = bat->GetComponent<WeaponItem>();
  s.Run(0.3);
  HandContact* hand = p->getHandContactComponent();
  ASSERT_NE(hand, nullptr);
  EXPECT_FALSE(hand->attached);
  float gripDistance = -1;
  s.driver.stick = {1, 0};
  for (int i = 0; i < 600 && !hand->attached; ++i) {
    // Measured before the frame, because the grip moves the bat to the hand and the distance that
    // triggered it would be lost.
    const float before = Distance(p->COM, bat->transform().position());
    s.engine().RunFrame();
    if (hand->attached) gripDistance = before;
  }
  s.driver.stick = {0, 0};
  ASSERT_TRUE(hand->attached);
  // The reach is 2; the extra 0.1 allows for the movement within the frame after the measurement.
  EXPECT_LT(gripDistance, 2.1f);
  EXPECT_EQ(hand->weapon, bat);
  EXPECT_EQ(bat->parent(), p->RightHand->gameObject());
  EXPECT_TRUE(item->taked);
  EXPECT_NE(p->RightHand->gameObject()->GetComponent<FixedJoint>(), nullptr);

  s.Run(0.2);
  s.driver.held = {KeyCode::E};
  s.Run(0.3);
  EXPECT_TRUE(p->forceWithWeapon);
  // A bare-handed throw frees this axis, whereas winding up with the bat locks it.
  EXPECT_EQ(p->PartJoint(RagdollCharacter::kUpperRightArm)->angularXMotion, ConfigurableJointMotion::Locked) << "arm locked while wound up";
  s.driver.held = {};
  s.engine().RunFrame();
  EXPECT_TRUE(item->attacked) << "the weapon, not the hand, is armed";
  EXPECT_FALSE(HandOn(p->RightHand)->attacked);
  s.Run(0.4);
  EXPECT_FALSE(item->attacked);

  // Let go: the weapon is thrown; the weld goes at the next frame.
  hand->DetachWeapon();
  EXPECT_TRUE(item->throwed);
  EXPECT_EQ(bat->parent(), nullptr);
  // Letting go clears the parent and sets throwed at once, but the joint is still found until a
  // frame has run. Code that needs the weld gone has to wait for that frame.
  EXPECT_NE(p->RightHand->gameObject()->GetComponent<FixedJoint>(), nullptr);
  s.engine().RunFrame();
  EXPECT_EQ(p->RightHand->gameObject()->GetComponent<FixedJoint>(), nullptr);
  EXPECT_FALSE(hand->hasJoint);
  s.Run(1.0);
  EXPECT_FALSE(hand->attached) << "a thrown weapon is not gripped again";
}

}  // namespace

namespace {

// True only while a strike is wound up, since the throw clears the flag; poll it every frame, or a
// strike can be missed.
bool Striking(const RagdollCharacter& f) { return f.punchingRight || f.punchingLeft || f.kickingRight || f.kickingLeft; }

struct RhythmCase {
  const char* level;
  const char* opponent;
  const char* bar;
};

TEST_F(StrikeTest, OpponentsAttackRhythmStrikesInReachAndStopsWhenASideIsDown) {
  const RhythmCase cases[] = {{"arena.json", "Enemy", "EnemyHealthbar"}, {"boss.json", "Boss", "BossHealthbar"}};
  for (const RhythmCase& c : cases) {
    SCOPED_TRACE(c.level);
    FightScene s(c.level);
    RagdollCharacter* p = s.Fighter("Player");
    RagdollCharacter* e = s.Fighter(c.opponent);
    ASSERT_NE(e, nullptr);
    HitController* eh = s.Hits(c.opponent);
    s.Run(0.3);
    ASSERT_NE(eh->healthBarFSM, nullptr);
    // True only if the name begins with the expected text; whatever follows it is ignored.
    EXPECT_EQ(eh->healthBarFSM->name.rfind(c.bar, 0), 0u) << eh->healthBarFSM->name;
    StateMachineComponent* rhythm = StateMachineComponent::Find(e->gameObject(), "AttackRhythm");
    ASSERT_NE(rhythm, nullptr);

    // Not armed yet: no requests however close.
    s.Run(2.0, [&] { EXPECT_FALSE(Striking(*e)); });
    // A touch of the stick arms every fighter; the opponent walks up and strikes.
    s.driver.stick = {0.3f, 0};
    // The brief push only arms the fight. The stick is then let go, so the opponent has to close
    // the distance itself.
    s.Run(0.1);
    s.driver.stick = {0, 0};
    bool struck = false;
    s.Run(8.0, [&] { struck = struck || Striking(*e); });
    EXPECT_TRUE(struck);
    (void)p;
    // Downs the player directly rather than waiting for enough punches to land, then gives the
    // rhythm 3 s to reach its final state.
    s.Hits("Player")->Die();
    s.Run(3.0);
    EXPECT_EQ(rhythm->ActiveStateName(), "Over");
  }
}

}  // namespace
