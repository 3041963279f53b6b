// The fighter's tables are checked once, at set-up: a broken table names its
// field, entry and reason, and the fighter stays inert instead of reaching
// into a short table or a part without its components.
#include <gtest/gtest.h>

#include "FightTestSupport.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

const char* const kParts[15] = {"./Body",          "./Pelvis",     "./UpperRightArm", "./UpperLeftArm",
                                "./UpperRightLeg", "./LowerRightLeg", "./RightFoot",   "./UpperLeftLeg",
                                "./LowerLeftLeg",  "./LeftFoot",   "./ComMarker",     nullptr,
                                nullptr,           "./LowerRightArm", "./LowerLeftArm"};

Json PartsTable() {
  Json parts = Json::array();
  for (const char* p : kParts) parts.push_back(p ? Json(p) : Json());
  return parts;
}

// One fighter from the shipped template, with its RagdollCharacter fields overridden.
Json LevelWithFighter(const Json& fighterFields) {
  Json component = fighterFields;
  component["type"] = "RagdollCharacter";
  Json fighter = {{"template", "Fighter"}, {"name", "Player"}, {"tag", "Player"},
                  {"components", Json::array({component})}};
  Json floor = Json::parse(R"({"name": "Floor", "transform": {"position": [0, -0.5, 0]},
                               "components": [{"type": "BoxCollider", "size": [4, 1, 40]}]})");
  return Json{{"objects", Json::array({floor, fighter})}};
}

struct BrokenRig {
  const char* name;
  std::function<void(Json&)> breakIt;  // edits the RagdollCharacter fields
  const char* where;                   // field path of the problem
  const char* reason;                  // part of the reason text
};

class FighterRigCheck : public ::testing::TestWithParam<BrokenRig> {};

TEST_P(FighterRigCheck, NamesTheProblemAndLeavesTheFighterInert) {
  const BrokenRig& c = GetParam();
  Json fields = {{"PlayerParts", PartsTable()}};
  c.breakIt(fields);

  // From scene data the broken fighter is refused at load: file, JSON path, reason.
  try {
    FightScene refused(LevelWithFighter(fields), "broken-rig.json");
    ADD_FAILURE() << c.name << ": the level loaded";
  } catch (const SceneLoadError& e) {
    EXPECT_EQ(e.file(), "broken-rig.json") << c.name;
    EXPECT_EQ(e.jsonPath(), std::string("/objects/1/components/0/") + c.where) << c.name;
    EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.name << ": " << e.reason();
  }

  // A fighter whose tables are broken past the loader (here: written into the
  // live component before it first wakes) is caught by the rig when it wakes.
  Json level = LevelWithFighter({{"PlayerParts", PartsTable()}});
  level["objects"][1]["active"] = false;
  LogCapture log;
  FightScene s(level, "broken-rig.json");
  GameObject* player = nullptr;  // inactive, so not found by name
  for (GameObject* o : s.engine().scene().objects())
    if (o->name == "Player" && !o->parent()) player = o;
  ASSERT_NE(player, nullptr);
  RagdollCharacter* fighter = player->GetComponent<RagdollCharacter>();
  ASSERT_NE(fighter, nullptr);
  {
    LoadContext ctx(&s.engine().scene());
    ctx.SetDocumentRoot(player);
    ctx.SetInstanceRoot(player);
    const TypeInfo& info = TypeRegistry::Of<RagdollCharacter>();
    for (auto it = fields.begin(); it != fields.end(); ++it) info.FindField(it.key())->read(*fighter, it.value(), ctx);
    ctx.RunFixups();
  }
  player->SetActive(true);

  const std::optional<RigProblem> problem = FighterRig::Check(*fighter);
  ASSERT_TRUE(problem.has_value()) << c.name;
  EXPECT_EQ(problem->Where(), c.where) << c.name;
  EXPECT_NE(problem->reason.find(c.reason), std::string::npos) << c.name << ": " << problem->reason;
  EXPECT_FALSE(fighter->rig().resolved());
  EXPECT_TRUE(log.Contains(LogLevel::Error, std::string(c.where) + ": ")) << c.name;

  // Frames, steps and every scene entry point run on without touching the body.
  s.driver.stick = Vector2(1, -1);
  fighter->StartFight();
  fighter->PlayerPunchingRightFSM();
  fighter->deneme4();
  fighter->ActivateRagdoll();
  s.Run(1.0);
  EXPECT_EQ(fighter->COM, Vector3(0, 0, 0));
  EXPECT_FALSE(fighter->isRagdoll);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FighterRigCheck,
    ::testing::Values(
        BrokenRig{"ShortPartTable", [](Json& f) { f["PlayerParts"].erase(14); }, "PlayerParts", "has 14"},
        BrokenRig{"EmptyPartTable", [](Json& f) { f["PlayerParts"] = Json::array(); }, "PlayerParts", "has 0"},
        BrokenRig{"MissingPelvis", [](Json& f) { f["PlayerParts"][1] = nullptr; }, "PlayerParts/1", "Pelvis"},
        BrokenRig{"MissingMarker", [](Json& f) { f["PlayerParts"][10] = nullptr; }, "PlayerParts/10", "missing"},
        BrokenRig{"PartWithoutBody", [](Json& f) { f["PlayerParts"][2] = "./ComMarker"; }, "PlayerParts/2",
                  "Rigidbody"},
        BrokenRig{"PartWithoutJoint", [](Json& f) { f["PlayerParts"][13] = "./Head"; }, "PlayerParts/13",
                  "ConfigurableJoint"},
        BrokenRig{"ShortJointTable",
                  [](Json& f) {
                    f["JointParts"] = Json::array({"./Body", "./Pelvis"});
                  },
                  "JointParts", "has 2"},
        BrokenRig{"NullJoint",
                  [](Json& f) {
                    Json joints = Json::array();
                    for (const char* p : {"./Body", "./Pelvis", "./UpperRightArm", "./UpperLeftArm", "./UpperRightLeg",
                                          "./LowerRightLeg", "./RightFoot", "./UpperLeftLeg", "./LowerLeftLeg",
                                          "./LeftFoot", "./LowerRightArm"})
                      joints.push_back(p);
                    joints.push_back(nullptr);
                    f["JointParts"] = joints;
                  },
                  "JointParts/11", "missing"}),
    [](const ::testing::TestParamInfo<BrokenRig>& i) { return std::string(i.param.name); });

TEST(FighterRig, ShippedFightersPassTheCheck) {
  for (const char* level : {"arena.json", "boss.json", "weapons.json"}) {
    FightScene s(level);
    int fighters = 0;
    for (RagdollCharacter* f : s.engine().scene().FindObjectsOfType<RagdollCharacter>()) {
      EXPECT_FALSE(FighterRig::Check(*f).has_value()) << level << " " << f->gameObject()->name;
      EXPECT_TRUE(f->rig().resolved());
      ++fighters;
    }
    EXPECT_GE(fighters, 2) << level;
  }
}

// A body part destroyed on its own in the middle of a fight: that fighter goes
// inert (it cannot balance an incomplete body), the other fights on.
TEST(FighterRig, APartDestroyedMidFightLeavesThatFighterInertAndTheFightRunsOn) {
  LogCapture log;
  FightScene s("arena.json");
  s.driver.stick = Vector2(1, 0);
  s.Run(1.0);
  RagdollCharacter* enemy = s.Fighter("Enemy");
  RagdollCharacter* player = s.Fighter("Player");
  Destroy(enemy->Part(RagdollCharacter::kLowerLeftArm));
  s.Run(2.0);
  EXPECT_FALSE(enemy->rig().resolved());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "a body part was destroyed"));
  EXPECT_TRUE(player->rig().resolved());
  const Vector3 before = player->COM;
  s.Run(0.5);
  EXPECT_NE(player->COM, before) << "the player's frame routine still runs";
}

}  // namespace
}  // namespace fight_test
