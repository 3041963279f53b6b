// Destroying any object that others refer to, in the middle of a real fight,
// leaves the level running: fighters, weapons, bars, cameras, pools and bridges
// that named it read it as gone (the sanitizer build catches any stale read).
#include <gtest/gtest.h>

#include <functional>

#include "app/runner/FightRunner.h"
#include "combat/WeaponItem.h"
#include "engine/Log.h"
#include "engine/MultiTargetCamera.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "props/Pooler.h"

namespace {

using Finder = std::function<GameObject*(Scene&)>;

struct DestroyCase {
  const char* level;
  const char* what;
  Finder find;
};

GameObject* Tagged(Scene& s, const char* tag) { return s.FindWithTag(tag); }

GameObject* CameraTarget(Scene& s) {
  auto* camera = s.FindObjectOfType<MultiTargetCamera>();
  if (!camera) return nullptr;
  for (Transform* t : camera->targets)
    if (t) return t->gameObject();
  return nullptr;
}

// A weapon once a fighter holds it.
GameObject* HeldWeapon(Scene& s) {
  for (WeaponItem* w : s.FindObjectsOfType<WeaponItem>())
    if (w->taked) return w->gameObject();
  return nullptr;
}

GameObject* Pooled(Scene&) {
  const auto& pools = PoolerPool::ObjectPool();
  if (!pools) return nullptr;
  for (const auto& [name, pool] : *pools)
    for (GameObject* o : pool.thePool)
      if (o) return o;
  return nullptr;
}

RagdollCharacter* Fighter(Scene& s, const char* tag) {
  GameObject* o = s.FindWithTag(tag);
  return o ? o->GetComponent<RagdollCharacter>() : nullptr;
}

GameObject* EnemyPart(Scene& s, int role) {
  RagdollCharacter* f = Fighter(s, "Enemy");
  return f ? f->PlayerParts[static_cast<size_t>(role)].Get() : nullptr;
}

GameObject* Plank(Scene& s) {
  for (GameObject* o : s.objects())
    if (o->name == "Plank5") return o;
  return nullptr;
}

template <class Case>
std::string Name(const ::testing::TestParamInfo<Case>& info) {
  std::string n = std::string(info.param.level) + "_" + info.param.what;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

FightOptions BotFight(const char* level) {
  RegisterGameTypes();
  FightOptions o;
  o.level = std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + level + ".json";
  o.seed = 3;
  o.input = "bot";
  o.maxSeconds = 60.0;
  return o;
}

// Steps into the fight first (bars exist, hits have been pooled, weapons picked
// up), until `find` gives something to destroy.
template <class T>
T* IntoTheFight(FightSession& session, const std::function<T*(Scene&)>& find) {
  for (int frame = 0; frame < 60 * 8 && !session.finished(); ++frame) {
    session.Step();
    if (frame < 90) continue;
    if (T* victim = find(session.engine().scene())) return victim;
  }
  return nullptr;
}

// Three more seconds after the destruction; the fight stays sound.
void RunOn(FightSession& session) {
  for (int frame = 0; frame < 60 * 3 && session.Step(); ++frame) {
  }
  const FightReport report = session.Report();
  EXPECT_TRUE(report.finite) << "a pose went to NaN after the destruction";
  EXPECT_GT(report.frames, 90);
}

class DestroyMidFight : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyMidFight, TheFightRunsOnAndTheReferenceReadsNone) {
  const DestroyCase& c = GetParam();
  FightSession session(BotFight(c.level));
  GameObject* victim = IntoTheFight(session, c.find);
  ASSERT_NE(victim, nullptr) << "the level has no " << c.what << " to destroy";
  const Handle<GameObject> handle = victim;
  LogCapture log;  // the level's machines warn, every frame, that the object is gone
  Destroy(victim);
  RunOn(session);
  EXPECT_EQ(handle.Get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DestroyMidFight,
    ::testing::Values(DestroyCase{"arena", "enemy fighter", [](Scene& s) { return Tagged(s, "Enemy"); }},
                      DestroyCase{"arena", "player fighter", [](Scene& s) { return Tagged(s, "Player"); }},
                      DestroyCase{"arena", "health bar", [](Scene& s) { return Tagged(s, "Healthbar"); }},
                      DestroyCase{"arena", "camera target", CameraTarget},
                      DestroyCase{"boss", "boss fighter", [](Scene& s) { return Tagged(s, "Boss"); }},
                      DestroyCase{"boss", "health bar", [](Scene& s) { return Tagged(s, "Healthbar"); }},
                      DestroyCase{"boss", "camera target", CameraTarget},
                      DestroyCase{"weapons", "held weapon", HeldWeapon},
                      DestroyCase{"weapons", "enemy fighter", [](Scene& s) { return Tagged(s, "Enemy"); }},
                      DestroyCase{"weapons", "health bar", [](Scene& s) { return Tagged(s, "Healthbar"); }},
                      DestroyCase{"weapons", "camera target", CameraTarget},
                      DestroyCase{"props", "pooled object", Pooled},
                      DestroyCase{"props", "bridge plank", Plank},
                      // The forearm's joint names the upper arm as its connected body.
                      DestroyCase{"arena", "fighter upper arm",
                                  [](Scene& s) { return EnemyPart(s, RagdollCharacter::kUpperRightArm); }}),
    Name<DestroyCase>);

// A component that others refer to, destroyed on its own while its object stays:
// a fighter's part loses its body, joint or collider (the fighter goes inert, its
// rig notices), or a held weapon loses its body (the hand's weld names it).
struct DestroyComponentCase {
  const char* level;
  const char* what;
  std::function<Component*(Scene&)> find;
  const char* fighterThatGoesInert;  // tag, or null
};

template <class C>
Component* OfEnemyPart(Scene& s, int role) {
  GameObject* part = EnemyPart(s, role);
  return part ? part->GetComponent<C>() : nullptr;
}

Component* HeldWeaponBody(Scene& s) {
  GameObject* w = HeldWeapon(s);
  return w ? w->GetComponent<Rigidbody>() : nullptr;
}

class DestroyComponentMidFight : public ::testing::TestWithParam<DestroyComponentCase> {};

TEST_P(DestroyComponentMidFight, TheFightRunsOnAndTheReferenceReadsNone) {
  const DestroyComponentCase& c = GetParam();
  FightSession session(BotFight(c.level));
  Component* victim = IntoTheFight(session, c.find);
  ASSERT_NE(victim, nullptr) << "the level has no " << c.what << " to destroy";
  const Handle<Component> handle = victim;
  Scene& scene = session.engine().scene();
  RagdollCharacter* inert = c.fighterThatGoesInert ? Fighter(scene, c.fighterThatGoesInert) : nullptr;
  LogCapture log;
  Destroy(victim);
  RunOn(session);
  EXPECT_EQ(handle.Get(), nullptr);
  if (inert) {
    EXPECT_FALSE(inert->rig().usable()) << "the fighter still reaches into a part that lost its " << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DestroyComponentMidFight,
    ::testing::Values(
        DestroyComponentCase{"arena", "upper arm body",
                             [](Scene& s) { return OfEnemyPart<Rigidbody>(s, RagdollCharacter::kUpperRightArm); }, "Enemy"},
        DestroyComponentCase{"arena", "knee joint",
                             [](Scene& s) { return OfEnemyPart<ConfigurableJoint>(s, RagdollCharacter::kLowerRightLeg); },
                             "Enemy"},
        DestroyComponentCase{"arena", "forearm collider",
                             [](Scene& s) { return OfEnemyPart<Collider>(s, RagdollCharacter::kLowerRightArm); }, "Enemy"},
        DestroyComponentCase{"weapons", "held weapon body", HeldWeaponBody, nullptr}),
    Name<DestroyComponentCase>);

}  // namespace
