// The smallest game around ragbrawl: load a level, hold the stick towards the
// enemy, and print each fighter's health as the fight goes on.
//
//   embed [LEVEL] [SECONDS]     (default: the installed arena, 20 s of game time)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/runner/FightRunner.h"  // RegisterGameTypes, FightSession::HealthOf
#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace {

// The game's input for each frame. A phone build fills it from touches; here
// the stick is held forward (towards the enemy) for the first seconds, then let go.
class HoldStickForward : public InputDriver {
 public:
  void Poll(InputFrame& next, double time, long long) override {
    next.stick = time < 4.0 ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f);
  }
};

void PrintHealth(Engine& engine) {
  std::printf("t=%5.2f", engine.clock().time);
  for (GameObject* o : engine.scene().objects()) {
    if (!o->GetComponent<RagdollCharacter>()) continue;
    const HitController* hits = o->GetComponent<HitController>();
    // The health bar's value overshoots below zero on the last hit; health ends at zero.
    const float health = std::max(FightSession::HealthOf(hits), 0.0f);
    std::printf("  %s health %.2f%s", o->name.c_str(), health, hits && hits->dead ? " (down)" : "");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGameTypes();  // every component type the scene data may name, once
  Log::SetMinimumLevel(LogLevel::Warning);  // the levels' own progress messages are not this program's output

  Engine engine;
  // RAGBRAWL_ASSET_DIR comes with the package: the installed levels and templates.
  engine.SetAssetDir(RAGBRAWL_ASSET_DIR);
  HoldStickForward stick;
  engine.SetInputDriver(&stick);

  const std::string level = argc > 1 ? argv[1] : std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
  try {
    engine.LoadLevel(level);
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "embed: %s\n", e.what());
    return 2;
  }
  // Frames of 1/60 s, as the phone renders them; physics steps inside at 0.02 s.
  const int frames = static_cast<int>(seconds * 60.0);
  for (int frame = 1; frame <= frames; ++frame) {
    engine.RunFrame(1.0f / 60.0f);
    if (frame % 60 == 0) PrintHealth(engine);
  }
  engine.SetInputDriver(nullptr);
  return 0;
}
