/*
 * Creates the health bars for the tagged fighters and converts remotely tuned damage into bar
 * units. Start looks up the fighters and passes those with a template to AttachBar, which
 * instantiates the bar and stores the links in both directions. HitController later reaches the
 * bar's state machine through its link, while HealthTarget keeps the fighter and the damage values
 * on the bar's side.
 */
#include "combat/HealthTarget.h"

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/RemoteConfig.h"

namespace {
// Remote damage values are whole hundredths of a bar.
float DamageOf(const char* key) { return static_cast<float>(RemoteConfig::GetInstance().GetInt(key, 15)) / 100.0f; }
}  // namespace

// The integer is divided as a float, so fractions survive: the default 15 gives 0.15, and the
// seventh such hit uses up a full bar.
float HealthTarget::playerDamage() const { return DamageOf("player_damage"); }
float HealthTarget::enemyDamage() const { return DamageOf("enemy_damage"); }
float HealthTarget::bossDamage() const { return DamageOf("boss_damage"); }

void HealthTarget::Reflect(TypeBuilder<HealthTarget>& t) {
  t.Field("targetCharacter", &HealthTarget::targetCharacter).Help("The fighter of this bar (set when the bars are created)");
  t.Property("playerDamage", [](const HealthTarget& h) { return h.playerDamage(); });
  t.Property("enemyDamage", [](const HealthTarget& h) { return h.enemyDamage(); });
  t.Property("bossDamage", [](const HealthTarget& h) { return h.bossDamage(); });
}

void HealthbarsController::Start() {
  GameObject* player = GameObject::FindWithTag("Player");
  const std::vector<GameObject*> enemies = GameObject::FindGameObjectsWithTag("Enemy");
  GameObject* boss = GameObject::FindWithTag("Boss");

  // Without a canvas template the bars are created at the top level.
  GameObject* canvas = healthbarsCanvasTemplate ? Instantiate(healthbarsCanvasTemplate) : nullptr;
  if (player && playerHealthbarTemplate) AttachBar(player, playerHealthbarTemplate, canvas);
  if (boss && bossHealthbarTemplate) AttachBar(boss, bossHealthbarTemplate, canvas);
  if (!enemies.empty() && enemyHealthbarTemplate) {
    for (GameObject* enemy : enemies) AttachBar(enemy, enemyHealthbarTemplate, canvas);
  }
}

void HealthbarsController::AttachBar(GameObject* fighter, GameObject* barTemplate, GameObject* canvas) {
  // A null parent places the bar at the top level.
  GameObject* bar = Instantiate(barTemplate, canvas ? &canvas->transform() : nullptr);
  if (!bar) return;
  if (auto* target = bar->GetComponent<HealthTarget>()) {
    target->targetCharacter = fighter;
  } else {
    Log::Warning("Health bar " + bar->name + " has no HealthTarget", bar);
  }
  // Each link is set independently: a missing component costs a warning and its own link, and the
  // bar stays. Without healthBarFSM, ReduceHealth returns early and hits take no health.
  if (auto* hits = fighter->GetComponent<HitController>()) {
    hits->healthBarFSM = bar;
  } else {
    Log::Warning("Fighter " + fighter->name + " has no HitController; its health bar is not linked", fighter);
  }
}

void HealthbarsController::Reflect(TypeBuilder<HealthbarsController>& t) {
  using H = HealthbarsController;
  t.Field("healthbarsCanvasTemplate", &H::healthbarsCanvasTemplate)
      .Field("playerHealthbarTemplate", &H::playerHealthbarTemplate)
      .Field("enemyHealthbarTemplate", &H::enemyHealthbarTemplate)
      .Field("bossHealthbarTemplate", &H::bossHealthbarTemplate);
}
