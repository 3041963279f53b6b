#pragma once
// Health bars. `HealthbarsController` creates one bar per fighter when it is
// first enabled and links bar and fighter both ways; `HealthTarget`, on each
// bar, names the bar's fighter and offers the remotely tuned damage values that
// the bar's state machine subtracts on "Reduce Health Bar".
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

class HealthTarget : public Component {
  RB_COMPONENT(HealthTarget)

 public:
  Handle<GameObject> targetCharacter;

  // Damage of one hit for each role, in health units (1 = a full bar). Read
  // from the remote store on every access, so a changed value applies at the
  // next hit.
  float playerDamage() const;
  float enemyDamage() const;
  float bossDamage() const;

  static void Reflect(TypeBuilder<HealthTarget>& t);
};

class HealthbarsController : public Component {
  RB_COMPONENT(HealthbarsController)

 public:
  Handle<GameObject> healthbarsCanvasTemplate;
  Handle<GameObject> playerHealthbarTemplate;  // each bar template may be empty
  Handle<GameObject> enemyHealthbarTemplate;
  Handle<GameObject> bossHealthbarTemplate;

  void Start() override;

  static void Reflect(TypeBuilder<HealthbarsController>& t);

 private:
  void AttachBar(GameObject* fighter, GameObject* barTemplate, GameObject* canvas);
};
