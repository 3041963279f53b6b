// The detector as a scene component: loaded from level data, driven by engine
// frames, its dwell measured in game time.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/GestureAssets.h"
#include "gestures/Module.h"

void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterGestureTypes();
}

namespace {

using Nubbly::ContinuousJoystickGestureChecker;
using Nubbly::JoystickGestureDefinition;

// Feeds the on-screen stick to the detector on the same object every frame.
class StickFeeder : public Component {
  RB_COMPONENT(StickFeeder)

 public:
  void Update() override {
    if (auto* d = GetComponent<ContinuousJoystickGestureChecker>()) d->UpdateCheck(Input::stick().x, Input::stick().y);
  }
};

class ScriptedStick : public InputDriver {
 public:
  Vector2 stick{0, 0};
  void Poll(InputFrame& next, double, long long) override { next.stick = stick; }
};

// Builds and wakes a level document in a fresh scene.
void LoadLevel(Engine& engine, const Json& document, const std::string& source) {
  engine.scene().Awaken(SceneLoader::BuildLevel(engine.scene(), document, source));
}

const char* kLevel = R"({"objects": [{"name": "Detector", "components": [
    {"type": "ContinuousJoystickGestureChecker", "gesturesToDetect": "gestures/fighting.json", "debug": false},
    {"type": "StickFeeder"}]}]})";

class DetectorInScene : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::Add<StickFeeder>();
    engine.SetInputDriver(&input);
    LoadLevel(engine, Json::parse(kLevel), "level.json");
    detector = engine.scene().Find("Detector")->GetComponent<ContinuousJoystickGestureChecker>();
    ASSERT_NE(detector, nullptr);
    detector->OnGestureDetected.Add([this](const JoystickGestureDefinition& g) {
      detected.push_back(g.gestureName);
      detectedAtFrame = engine.clock().frameCount;
    });
  }

  // Down, down-forward, forward on the rim: a quarter circle forward.
  void QuarterCircle() {
    for (Vector2 p : {Vector2(0, -1), Vector2(0.7071f, -0.7071f), Vector2(1, 0)}) {
      input.stick = p;
      engine.RunFrame();
    }
  }

  Engine engine;
  ScriptedStick input;
  ContinuousJoystickGestureChecker* detector = nullptr;
  std::vector<std::string> detected;
  long long detectedAtFrame = 0;
};

TEST_F(DetectorInScene, LoadsTheGestureFileAndDetectsOnRest) {
  EXPECT_GE(detector->gesturesToDetect.size(), 8u);
  EXPECT_FLOAT_EQ(detector->arrivalDistance, 0.25f);
  EXPECT_FLOAT_EQ(detector->nodeTraversalTime, 1.0f);
  QuarterCircle();
  const long long enteredAt = engine.clock().frameCount;
  engine.RunFrames(70);
  ASSERT_EQ(detected, std::vector<std::string>{"Quarter Circle Forward"});
  // 60 frames of 1/60 s sum to a hair under one second in single precision.
  EXPECT_GE(detectedAtFrame - enteredAt, 60);
  EXPECT_LE(detectedAtFrame - enteredAt, 61);
}

TEST_F(DetectorInScene, HalfTimeScaleDoublesTheDwell) {
  Time::SetTimeScale(0.5f);
  QuarterCircle();
  const long long enteredAt = engine.clock().frameCount;
  engine.RunFrames(100);
  EXPECT_TRUE(detected.empty()) << "confirmed after less than a second of game time";
  engine.RunFrames(30);
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_GE(detectedAtFrame - enteredAt, 120);
  EXPECT_LE(detectedAtFrame - enteredAt, 121);
}

// Stands in for the fighter: records which special moves the scene asked for.
class RagdollCharacter : public Component {
  RB_COMPONENT(RagdollCharacter)

 public:
  std::vector<std::string> moves;
  void deneme1() { moves.push_back("deneme1"); }
  void deneme2() { moves.push_back("deneme2"); }
  void deneme3() { moves.push_back("deneme3"); }
  void deneme4() { moves.push_back("deneme4"); }
  void deneme6() { moves.push_back("deneme6"); }
  void deneme7() { moves.push_back("deneme7"); }
  static void Reflect(TypeBuilder<RagdollCharacter>& t) {
    t.Method("deneme1", &RagdollCharacter::deneme1).Method("deneme2", &RagdollCharacter::deneme2);
    t.Method("deneme3", &RagdollCharacter::deneme3).Method("deneme4", &RagdollCharacter::deneme4);
    t.Method("deneme6", &RagdollCharacter::deneme6).Method("deneme7", &RagdollCharacter::deneme7);
  }
};

TEST_F(DetectorInScene, BroadcastCarriesTheNameToStateMachinesBeforeListeners) {
  TypeRegistry::Add<RagdollCharacter>();
  // The shipped machine that maps gesture names to the fighter's special moves.
  Json player = Json::parse(R"({"name": "Player", "components": [{"type": "RagdollCharacter"}]})");
  player["components"].push_back(SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/gestures/special_moves_machine.json"));
  engine.scene().Awaken(SceneLoader::BuildLevel(engine.scene(), Json{{"objects", Json::array({player})}}, "player.json"));
  engine.RunFrame();  // machines start
  auto* fighter = engine.scene().Find("Player")->GetComponent<RagdollCharacter>();
  auto* machine = StateMachineComponent::Find(engine.scene().Find("Player"), "GestureMoves");
  ASSERT_NE(machine, nullptr);
  std::string seenByListener;
  detector->OnGestureDetected.Add([&](const JoystickGestureDefinition&) {
    seenByListener = machine->GetString("gesture") + "/" + StateMachineComponent::EventData().AsString();
  });

  QuarterCircle();
  engine.RunFrames(70);
  ASSERT_EQ(detected, std::vector<std::string>{"Quarter Circle Forward"});
  EXPECT_EQ(seenByListener, "Quarter Circle Forward/Quarter Circle Forward");
  EXPECT_EQ(fighter->moves, std::vector<std::string>{"deneme1"});

  // A full circle on the rim, then back to the centre: the spin kick.
  for (int a = 0; a >= -360; a -= 15) {
    const float r = static_cast<float>(a) * math::kDeg2Rad;
    input.stick = Vector2(std::cos(r), std::sin(r));
    engine.RunFrame();
  }
  input.stick = Vector2(0, 0);
  engine.RunFrames(3);
  EXPECT_EQ(detected.back(), "Full Circle");
  EXPECT_EQ(fighter->moves, (std::vector<std::string>{"deneme1", "deneme4"}));
  EXPECT_EQ(machine->ActiveStateName(), "Idle");
}

// The arena wiring as level data: a detector fed by the detection screen (with
// no list to fill) from the tagged on-screen joystick, and the player's machine.
TEST(ArenaWiring, StickMotionStartsTheMappedSpecialMove) {
  Engine engine;
  ScriptedStick input;
  engine.SetInputDriver(&input);
  TypeRegistry::Add<RagdollCharacter>();
  Json level = Json::parse(R"({"objects": [
      {"name": "Joystick", "tag": "Joystick", "components": [{"type": "VirtualJoystick"}]},
      {"name": "GestureDetector", "components": [
          {"type": "ContinuousJoystickGestureChecker", "gesturesToDetect": "gestures/fighting.json", "debug": false},
          {"type": "ReverseDetectionDemo", "checker": "/GestureDetector"}]},
      {"name": "Player", "tag": "Player", "components": [{"type": "RagdollCharacter"}]}]})");
  level["objects"][2]["components"].push_back(
      SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/gestures/special_moves_machine.json"));
  engine.LoadLevelData(level, "arena-wiring.json");
  auto* fighter = engine.scene().Find("Player")->GetComponent<RagdollCharacter>();
  // Dragon punch: forward, down-forward, down, down-forward, then let go.
  for (Vector2 p : {Vector2(1, 0), Vector2(0.7071f, -0.7071f), Vector2(0, -1), Vector2(0.7071f, -0.7071f),
                    Vector2(0, 0)}) {
    input.stick = p;
    engine.RunFrame();
  }
  EXPECT_EQ(fighter->moves, std::vector<std::string>{"deneme6"});
}

TEST(DetectorSceneData, GestureReferencesAndTheirErrors) {
  Engine engine;
  const Json good = Json::parse(R"({"objects": [{"name": "D", "components": [
      {"type": "ContinuousJoystickGestureChecker", "arrivalDistance": 0.3,
       "gesturesToDetect": ["gestures/fighting.json#Dragon Punch",
                            {"gestureName": "Tap Right", "gesturePath": ["NodeInnerRight"]}]}]}]})");
  LoadLevel(engine, good, "good.json");
  auto* d = engine.scene().Find("D")->GetComponent<ContinuousJoystickGestureChecker>();
  ASSERT_EQ(d->gesturesToDetect.size(), 2u);
  EXPECT_EQ(d->gesturesToDetect[0]->gestureName, "Dragon Punch");
  EXPECT_EQ(d->gesturesToDetect[1]->gestureName, "Tap Right");
  EXPECT_FLOAT_EQ(d->arrivalDistance, 0.3f);
  // Shared data: the same file entry is the same definition everywhere.
  EXPECT_EQ(d->gesturesToDetect[0].get(), Nubbly::GestureAssets::Find("gestures/fighting.json#Dragon Punch").get());

  // A copy of the object refers to the same shared definitions.
  GameObject* copy = Instantiate(engine.scene().Find("D"));
  auto* c = copy->GetComponent<ContinuousJoystickGestureChecker>();
  ASSERT_EQ(c->gesturesToDetect.size(), 2u);
  EXPECT_EQ(c->gesturesToDetect[0].get(), d->gesturesToDetect[0].get());
  EXPECT_EQ(c->gesturesToDetect[1]->gesturePath, d->gesturesToDetect[1]->gesturePath);

  struct Case {
    const char* field;
    const char* reason;
  };
  const Case cases[] = {
      {R"("gestures/fighting.json#Nope")", "no gesture named \"Nope\""},
      {R"("gestures/fighting.json")", "expected \"file#gesture name\""},
      {R"(["gestures/missing.json#A"])", "missing.json: cannot open file"},
      {R"([{"gestureName": "X"}])", "missing field \"gesturePath\""},
      {R"(5)", "array of gestures or a gesture file name"},
  };
  for (const Case& k : cases) {
    const std::string field = std::string(k.field);
    // A lone reference string is put in a list so that it is read as one gesture entry.
    const std::string value = field.front() == '"' ? "[" + field + "]" : field;
    const Json doc = Json::parse(std::string(R"({"objects": [{"name": "E", "components": [{"type": "ContinuousJoystickGestureChecker", "gesturesToDetect": )") +
                                 value + "}]}]}");
    try {
      LoadLevel(engine, doc, "bad.json");
      ADD_FAILURE() << "accepted " << value;
    } catch (const SceneLoadError& e) {
      EXPECT_EQ(e.file(), "bad.json");
      EXPECT_NE(e.jsonPath().find("/components/0/gesturesToDetect"), std::string::npos) << e.jsonPath();
      EXPECT_NE(std::string(e.what()).find(k.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
