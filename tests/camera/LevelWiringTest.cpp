// The shipped levels' camera wiring: in the arena both fighters stay framed and
// each health bar sits on screen above its fighter; in the solo level the main
// camera trails the player.
#include <gtest/gtest.h>

#include <algorithm>

#include "camera/CameraController.h"
#include "camera/CameraPlatform.h"
#include "camera/CameraTargets.h"
#include "combat/HealthTarget.h"
#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "FrameScriptInput.h"

namespace {

TEST(LevelWiringTest, ArenaFramesBothFightersAndKeepsBarsAboveThem) {
  Engine engine;
  engine.LoadLevel(Resources::Path("levels/arena.json"));
  engine.RunGameSeconds(2.0);
  GameObject* player = engine.scene().FindWithTag("Player");
  GameObject* enemy = engine.scene().FindWithTag("Enemy");
  ASSERT_TRUE(player && enemy);
  auto* rig = engine.scene().FindObjectOfType<CameraTargetAndHbController>();
  ASSERT_NE(rig, nullptr);
  ASSERT_EQ(rig->healthbars.size(), 2u);
  MultiTargetCamera* multi = rig->cameraMultiTarget;
  ASSERT_NE(multi, nullptr);
  std::vector<GameObject*> framed;
  for (Transform* t : multi->targets) framed.push_back(t->gameObject());
  EXPECT_EQ(framed.size(), 2u);
  EXPECT_NE(std::find(framed.begin(), framed.end(), ComMarkerOf(player)), framed.end());
  EXPECT_NE(std::find(framed.begin(), framed.end(), ComMarkerOf(enemy)), framed.end());

  Camera* cam = multi->camera();
  ASSERT_NE(cam, nullptr);
  for (GameObject* bar : rig->healthbars) {
    GameObject* fighter = bar->GetComponent<HealthTarget>()->targetCharacter;
    SCOPED_TRACE(fighter->name);
    const Vector3 s = bar->transform().position();
    const Vector3 marker = cam->WorldToScreenPoint(ComMarkerOf(fighter)->transform().position());
    // On screen, in front of the camera, and above the fighter's marker.
    EXPECT_GT(s.z, 0);
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.x, Screen::width());
    EXPECT_GE(s.y, 0);
    EXPECT_LE(s.y, Screen::height());
    EXPECT_GT(s.y, marker.y + 1);
  }
}

TEST(LevelWiringTest, SoloCameraTrailsThePlayer) {
  Engine engine;
  engine.LoadLevel(Resources::Path("levels/solo.json"));
  engine.RunGameSeconds(3.0);
  auto* cc = engine.scene().FindObjectOfType<CameraController>();
  ASSERT_NE(cc, nullptr);
  ASSERT_NE(cc->PlayerRoot, nullptr);
  ASSERT_NE(cc->camera(), nullptr);
  EXPECT_FALSE(cc->rotateCamera);
  const Vector3 P = cc->PlayerRoot->position();
  const Transform& cam = cc->camera()->transform();
  EXPECT_LT(Distance(cam.position(), P + cc->offset), 0.5f);
  EXPECT_GT(Dot(cam.forward(), Normalized(P - cam.position())), 0.99f);
}

// The stick is a screen control: pushed right, the player must walk to the right
// of the picture (and left for left), whichever side of the fighting line the
// level's camera watches from.
class StickMatchesTheScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(StickMatchesTheScreen, PushedRightThePlayerWalksRightOnScreen) {
  for (const float x : {1.0f, -1.0f}) {
    SCOPED_TRACE(x > 0 ? "stick right" : "stick left");
    Engine engine;
    FrameScriptInput input;
    input.script = [&](InputFrame& f, long long frame) { f.stick = Vector2(frame > 60 ? x : 0.0f, 0.0f); };
    engine.SetInputDriver(&input);
    engine.LoadLevel(Resources::Path(std::string("levels/") + GetParam()));
    engine.RunGameSeconds(1.0);
    GameObject* player = engine.scene().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    Transform* pelvis = player->transform().Find("Pelvis");
    ASSERT_NE(pelvis, nullptr);
    const Vector3 before = pelvis->position();
    engine.RunGameSeconds(0.8);
    const Vector3 after = pelvis->position();
    ASSERT_GT(Distance(before, after), 0.3f) << "the player did not walk";
    Camera* cam = MainCamera();
    ASSERT_NE(cam, nullptr);
    // Both points through the same (final) camera, so a camera that follows the
    // player does not hide the direction.
    const float dx = cam->WorldToScreenPoint(after).x - cam->WorldToScreenPoint(before).x;
    EXPECT_GT(dx * x, 20.0f) << "moved " << dx << " px on screen";
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, StickMatchesTheScreen,
                         ::testing::Values("arena.json", "boss.json", "weapons.json", "solo.json"));

}  // namespace
