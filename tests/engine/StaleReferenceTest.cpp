// Objects destroyed while a state machine still names them read as none.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace {

class Health : public Component {
  RB_COMPONENT(Health)
 public:
  bool dead = false;
  static void Reflect(TypeBuilder<Health>& t) { t.Field("dead", &Health::dead); }
};

TEST(StaleReferences, AMachineWatchingADestroyedObjectReadsNone) {
  RegisterEngineTypes();
  TypeRegistry::Add<Health>();
  Engine engine;
  const Json level = Json::parse(R"({"objects": [
    {"name": "Foe", "components": [{"type": "Health"}]},
    {"name": "Watcher", "components": [{"type": "StateMachineComponent", "machineName": "Watch",
      "variables": {"foe": {"type": "object", "value": "/Foe"}, "foeDead": {"type": "bool", "value": false}},
      "startState": "Watch",
      "states": [{"name": "Watch", "actions": [
        {"action": "GetField", "target": {"var": "foe"}, "component": "Health", "field": "dead",
         "storeResult": {"var": "foeDead"}, "everyFrame": true}]}]}]}
  ]})");
  engine.LoadLevelData(level, "stale.json");
  engine.RunFrames(3);
  GameObject* foe = engine.scene().Find("Foe");
  ASSERT_NE(foe, nullptr);
  auto* watch = StateMachineComponent::Find(engine.scene().Find("Watcher"), "Watch");
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->GetObject("foe"), foe);
  Destroy(foe);
  LogCapture log;
  engine.RunFrames(3);  // would read freed memory if the variable kept the pointer
  EXPECT_EQ(watch->GetObject("foe"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "GetField"));
  // A newer object in the freed slot is not the one the machine was given.
  GameObject* newcomer = engine.scene().CreateObject("Newcomer");
  newcomer->AddComponent<Health>();
  EXPECT_EQ(watch->GetObject("foe"), nullptr);
}

}  // namespace
