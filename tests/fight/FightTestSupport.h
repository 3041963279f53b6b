#pragma once
// Shared set-up of the fight tests: an engine on the real asset folder, a level
// loaded from it, and an input driver that holds a scripted stick direction.
#include <functional>
#include <memory>
#include <string>

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/physics/PhysicsComponents.h"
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
  explicit FightScene(const std::string& level) {
    engine_ = std::make_unique<Engine>();
    engine_->SetAssetDir(RAGBRAWL_ASSET_DIR);
    engine_->SetInputDriver(&driver);
    engine_->LoadLevel(std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + level);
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
  std::unique_ptr<Engine> engine_;
};

inline Vector3 PelvisPosition(const RagdollCharacter& f) {
  return f.PlayerParts[RagdollCharacter::kPelvis]->transform().position();
}
inline float PelvisForwardZ(const RagdollCharacter& f) {
  return f.PlayerParts[RagdollCharacter::kPelvis]->transform().forward().z;
}

}  // namespace fight_test
