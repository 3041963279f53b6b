#pragma once
// Shared set-up of the fight tests: an engine on the real asset folder, a level
// loaded from it, and an input driver that holds a scripted stick direction.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/SceneLoader.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace fight_test {

// Holds whatever stick direction and keys the test sets, frame after frame.
class StickDriver : public InputDriver {
 public:
  Vector2 stick{0, 0};
  std::vector<KeyCode> held;
  void Poll(InputFrame& next, double, long long) override {
    next.stick = stick;
    next.heldKeys = held;
  }
};

class FightScene {
 public:
  // A level of the asset folder ("arena.json").
  // `beforeLoad` runs once the engine exists, before the level: settings such as
  // the remote values belong to the engine and are read as the level starts.
  explicit FightScene(const std::string& level, const std::function<void()>& beforeLoad = {}) {
    Init();
    if (beforeLoad) beforeLoad();
    engine_->LoadLevel(std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + level);
  }
  // A level document held in memory (it may use the asset folder's templates).
  FightScene(const Json& document, const std::string& sourceName) {
    Init();
    engine_->LoadLevelData(document, sourceName);
  }

  Engine& engine() { return *engine_; }
  GameObject* Find(const std::string& name) { return engine_->scene().Find(name); }
  RagdollCharacter* Fighter(const std::string& name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<RagdollCharacter>() : nullptr;
  }
  HitController* Hits(const std::string& name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<HitController>() : nullptr;
  }
  // Runs frames of 1/60 s for `seconds` of game time, calling `each` after every frame.
  void Run(double seconds, const std::function<void()>& each = {}) {
    const double end = engine_->clock().time + seconds;
    while (engine_->clock().time < end - 1e-9) {
      engine_->RunFrame();
      if (each) each();
    }
  }
  double time() const { return engine_->clock().time; }

  StickDriver driver;

 private:
  void Init() {
    engine_ = std::make_unique<Engine>();
    engine_->SetAssetDir(RAGBRAWL_ASSET_DIR);
    engine_->SetInputDriver(&driver);
  }
  std::unique_ptr<Engine> engine_;
};

inline Vector3 PelvisPosition(const RagdollCharacter& f) {
  return f.PlayerParts[RagdollCharacter::kPelvis]->transform().position();
}
inline Vector3 PartPosition(const RagdollCharacter& f, int part) {
  return f.PlayerParts[static_cast<size_t>(part)]->transform().position();
}
inline Vector3 PartBodyVelocity(const RagdollCharacter& f, int part) {
  return f.PlayerParts[static_cast<size_t>(part)]->GetComponent<Rigidbody>()->velocity();
}
inline float PelvisForwardZ(const RagdollCharacter& f) {
  return f.PlayerParts[RagdollCharacter::kPelvis]->transform().forward().z;
}

// Total linear momentum of every rigid body below (and on) `root`.
inline Vector3 Momentum(GameObject* root) {
  Vector3 p(0, 0, 0);
  for (Rigidbody* rb : root->GetComponentsInChildren<Rigidbody>()) p += rb->mass * rb->velocity();
  return p;
}

// Lays a fighter down: every body turned by `turn` about the point under the
// pelvis, lifted clear of the floor, at rest.
inline void LayDown(RagdollCharacter& f, const Quaternion& turn) {
  Vector3 pivot = PelvisPosition(f);
  pivot.y = 0;
  for (Rigidbody* rb : f.gameObject()->GetComponentsInChildren<Rigidbody>()) {
    rb->SetPosition(pivot + turn * (rb->position() - pivot) + Vector3(0, 0.3f, 0));
    rb->SetRotation(turn * rb->rotation());
    rb->SetVelocity(Vector3(0, 0, 0));
    rb->SetAngularVelocity(Vector3(0, 0, 0));
  }
}

inline bool DriveIs(const JointDrive& d, float spring, float damper) {
  return d.positionSpring == spring && d.positionDamper == damper && std::isinf(d.maximumForce);
}

}  // namespace fight_test
