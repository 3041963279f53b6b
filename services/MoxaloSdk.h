// The analytics SDK's start-up component. While it is in the scene the
// analytics facade accepts events and hands them on for delivery; it survives
// scene reloads so that one placed in the first scene serves the whole run.
#pragma once

#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "services/Moxalo.h"

class MoxaloSdk : public Component {
  RB_COMPONENT(MoxaloSdk)

 public:
  static void Reflect(TypeBuilder<MoxaloSdk>& t);

  static MoxaloSdk* Instance();

  // The level of the last level-started event.
  int currentLevel() const { return client_.currentLevel; }

  void Awake() override;
  void OnDestroy() override;

 private:
  services::MoxaloClient client_;
  bool active_ = false;
};
