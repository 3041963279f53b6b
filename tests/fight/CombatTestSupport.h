#pragma once
// Small fighters built in code for the contact and health-bar tests: a root with
// a Redirector and a HitController, floating body parts (no gravity) that accept
// hits, and a health bar made from the real bar templates.
#include <string>
#include <vector>

#include "combat/Hand.h"
#include "combat/HealthTarget.h"
#include "combat/HitController.h"
#include "combat/Redirector.h"
#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "services/RemoteConfig.h"

namespace combat_test {

struct MiniFighter {
  GameObject* root = nullptr;  // carries Redirector + HitController
  HitController* hits = nullptr;
  GameObject* torso = nullptr;  // a hit body part (mass 1)
  GameObject* hips = nullptr;   // the pelvis (mass 2), also a hit body part
  GameObject* bar = nullptr;    // health bar, when made with one
  float Health() const {
    auto* m = bar ? StateMachineComponent::Find(bar) : nullptr;
    return m ? m->GetFloat("tempValue", -99) : -99;
  }
};

inline GameObject* FloatingPart(Scene& scene, const char* name, GameObject* parent, const Vector3& pos, float mass) {
  GameObject* o = scene.CreateObject(name, parent);
  o->transform().SetPosition(pos);
  auto* rb = o->AddComponent<Rigidbody>();
  rb->mass = mass;
  rb->useGravity = false;
  o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
  return o;
}

// `barTemplate` names a bar template of assets/templates ("EnemyHealthbar", ...), or empty for none.
inline MiniFighter MakeFighter(Scene& scene, const std::string& name, const std::string& tag, const Vector3& at,
                               const std::string& barTemplate, GameObject* parent = nullptr) {
  MiniFighter f;
  f.root = scene.CreateObject(name, parent);
  f.root->tag = tag;
  f.root->transform().SetPosition(at);
  f.torso = FloatingPart(scene, "Torso", f.root, at + Vector3(0, 1.2f, 0), 1);
  f.hips = FloatingPart(scene, "Hips", f.root, at + Vector3(0, 0.8f, 0), 2);
  f.hits = f.root->AddComponent<HitController>();
  f.hits->hitBodyParts = {f.torso, f.hips};
  f.hits->pelvis = &f.hips->transform();
  f.hits->head = &f.torso->transform();
  auto* r = f.root->AddComponent<Redirector>();
  r->hitController = f.hits;
  if (!barTemplate.empty()) {
    f.bar = Instantiate(Resources::Load(barTemplate));
    if (f.bar) {
      f.bar->GetComponent<HealthTarget>()->targetCharacter = f.root;
      f.hits->healthBarFSM = f.bar;
    }
  }
  return f;
}

// A striking part below `owner` (or any object), armed or not, moving along +Z.
inline Hand* MakeFist(Scene& scene, GameObject* owner, const Vector3& at, bool armed) {
  GameObject* o = FloatingPart(scene, "Fist", owner, at, 0.5f);
  Hand* h = o->AddComponent<Hand>();
  h->attacked = armed;
  h->velocities = {Vector3(0, 0, 4), Vector3(0, 0, 6)};
  return h;
}

inline Collision ContactWith(GameObject* struck, const Vector3& point) {
  Collision c;
  c.gameObject = struck;
  c.collider = struck->GetComponent<Collider>();
  c.rigidbody = struck->GetComponent<Rigidbody>();
  c.transform = &struck->transform();
  ContactPoint p;
  p.point = point;
  c.contacts.push_back(p);
  return c;
}

inline void SetRemote(const std::vector<std::pair<std::string, std::string>>& pairs) {
  Json doc;
  doc["tag"] = "test";
  doc["data"]["keys"] = Json::array();
  doc["data"]["values"] = Json::array();
  for (const auto& [k, v] : pairs) {
    doc["data"]["keys"].push_back(k);
    doc["data"]["values"].push_back(v);
  }
  RemoteConfig::GetInstance().Init(doc.dump());
}

// An engine on the real asset folder; the remote store starts empty.
class CombatFixture {
 public:
  CombatFixture() { engine.SetAssetDir(RAGBRAWL_ASSET_DIR); }
  Scene& scene() { return engine.scene(); }
  Engine engine;
};

}  // namespace combat_test
