// Camera rigs: the follow / orbit camera, and the rigs that feed the framing
// camera and keep health bars on screen above their fighters.
#include <gtest/gtest.h>

#include "FrameScriptInput.h"

#include <cmath>
#include <functional>

#include "camera/CameraController.h"
#include "camera/CameraPlatform.h"
#include "camera/CameraTargets.h"
#include "combat/HealthTarget.h"
#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace {

constexpr float kStep = 0.02f;  // one frame = one physics step

void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class CameraControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetInputDriver(&input);
    root = engine.scene().CreateObject("PlayerRoot");
    root->transform().SetPosition(P);
    GameObject* camObj = engine.scene().CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    cam = camObj->AddComponent<Camera>();
    cam->transform().SetPosition(Vector3(20, 0, 0));
    GameObject* rig = engine.scene().CreateObject("Rig");
    cc = rig->AddComponent<CameraController>();
    cc->PlayerRoot = &root->transform();
  }
  void Step(int n = 1) { engine.RunFrames(n, kStep); }
  Vector3 CamPos() const { return cam->transform().position(); }

  const Vector3 P{1, 2, 3};
  Engine engine;
  FrameScriptInput input;
  GameObject* root = nullptr;
  Camera* cam = nullptr;
  CameraController* cc = nullptr;
};

TEST_F(CameraControllerTest, FirstEnableLocksCursorAndTakesMainCamera) {
  EXPECT_EQ(cc->distance, 10.0f);
  EXPECT_EQ(cc->smoothness, 0.15f);
  EXPECT_TRUE(cc->rotateCamera);
  EXPECT_EQ(cc->minAngle, -45.0f);
  EXPECT_EQ(cc->maxAngle, -10.0f);
  EXPECT_EQ(cc->successCameraSpeed, 30.0f);
  EXPECT_EQ(CursorState::Current().lockState, CursorState::kNone) << "each engine starts unlocked";
  Step();
  EXPECT_EQ(CursorState::Current().lockState, CursorState::kLocked);
  EXPECT_FALSE(CursorState::Current().visible);
  EXPECT_EQ(cc->camera(), cam);
}

TEST_F(CameraControllerTest, PointerOrbitStaysWithinItsVerticalBounds) {
  cc->smoothness = 1;
  struct Case { float mouseY; float expectY; };
  for (const Case c : {Case{+1, -10}, Case{-1, -45}, Case{+0.5f, -10}}) {
    input.script = [&](InputFrame& f, long long) { f.axes["Mouse Y"] = c.mouseY; f.axes["Mouse X"] = 1; };
    Step(30);  // far more than the bounds allow
    EXPECT_EQ(cc->currentY, c.expectY);
    // 10 units from the root, 10 to 45 degrees above the horizontal, looking at it.
    const Vector3 arm = CamPos() - P;
    EXPECT_NEAR(Length(arm), 10, 1e-3f);
    EXPECT_NEAR(std::asin(arm.y / 10) * math::kRad2Deg, -c.expectY, 0.05f);
    ExpectNear(cam->transform().forward(), Normalized(P - CamPos()));
  }
  EXPECT_NEAR(cc->currentX, 90 * 5.0f, 1e-2f);  // 90 frames of "Mouse X" 1 at speed 5
}

TEST_F(CameraControllerTest, SmoothnessIsTheFractionCoveredPerStep) {
  struct Case { float smoothness; float fraction; };
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{0.15f, 0.15f}, Case{2, 1}, Case{-1, 0}}) {
    cc->smoothness = c.smoothness;
    cc->currentX = 0;
    cc->currentY = -30;
    cam->transform().SetPosition(Vector3(20, 0, 0));
    const Vector3 C = CamPos();
    // Update clamps currentY to [-45, -10] and leaves it at -30 without pointer input.
    Step();
    const Vector3 goal = P + Euler(30, 0, 0) * Vector3(0, 0, -10);
    ExpectNear(CamPos(), C + (goal - C) * c.fraction);
  }
}

TEST_F(CameraControllerTest, WinOrbitCirclesTheRoot) {
  cc->smoothness = 1;
  cc->successCamera = true;
  cc->cameraDistance = Vector3(0, 3, 8);
  cc->currentY = -45;
  Step(50);  // one second
  EXPECT_NEAR(cc->currentX, 30, 1e-3f);
  EXPECT_NEAR(cc->currentY, -15, 1e-3f);
  ExpectNear(CamPos(), P + Euler(15, 30, 0) * Vector3(0, 3, -8));
  ExpectNear(cam->transform().forward(), Normalized(P - CamPos()));
  Step(50);
  EXPECT_NEAR(cc->currentX, 60, 1e-3f);
  EXPECT_EQ(cc->currentY, -10);  // held at successmaxAngle while turning on
  // Win orbit takes precedence over the pointer orbit and ignores `distance`.
  EXPECT_NEAR(Length(CamPos() - P), std::sqrt(9.0f + 64.0f), 1e-3f);
}

TEST_F(CameraControllerTest, TrailingFollowsAtTheOffset) {
  cc->rotateCamera = false;
  cc->offset = Vector3(0, 2, -6);
  cc->smoothness = 1;
  const Vector3 C = CamPos();
  Step();
  ExpectNear(CamPos(), P + cc->offset);
  // The look is taken from where the camera was before it moved.
  ExpectNear(cam->transform().forward(), Normalized(P - C));
  Step();
  ExpectNear(cam->transform().forward(), Normalized(-cc->offset));

  cc->smoothness = 0.5f;
  root->transform().SetPosition(P + Vector3(4, 0, 0));
  const Quaternion before = cam->transform().rotation();
  const Vector3 C2 = CamPos();
  const Quaternion look = LookRotation(P + Vector3(4, 0, 0) - C2);
  Step();
  ExpectNear(CamPos(), C2 + Vector3(2, 0, 0));
  EXPECT_LT(AngleBetween(cam->transform().rotation(), Slerp(before, look, 0.5f)), 0.01f);
}

// --- Framing rigs.

class FramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = &engine.scene();
    GameObject* camObj = engine.scene().CreateObject("FramingCamera");
    camObj->AddComponent<Camera>();
    multi = camObj->AddComponent<MultiTargetCamera>();
  }
  // A fighter reduced to what the rigs read: its tag and its body-part table.
  GameObject* Fighter(const char* name, const char* tag, Vector3 at, bool withMarker = true) {
    GameObject* f = scene->CreateObject(name);
    f->tag = tag;
    auto* rc = f->AddComponent<RagdollCharacter>();
    rc->SetEnabled(false);  // no fighter behaviour: these tests move the markers themselves
    rc->PlayerParts.assign(RagdollCharacter::kPartCount, nullptr);
    if (withMarker) {
      GameObject* m = scene->CreateObject(std::string(name) + "COM", f);
      m->transform().SetPosition(at);
      rc->PlayerParts[RagdollCharacter::kComMarker] = m;
    }
    return f;
  }
  GameObject* Marker(GameObject* f) { return ComMarkerOf(f); }
  GameObject* Bar(GameObject* fighter) {
    GameObject* b = scene->CreateObject("Bar");
    b->tag = "Healthbar";
    b->AddComponent<HealthTarget>()->targetCharacter = fighter;
    return b;
  }
  std::vector<GameObject*> Targets() const {
    std::vector<GameObject*> out;
    for (Transform* t : multi->targets) out.push_back(t->gameObject());
    return out;
  }
  void Step(int n = 1) { engine.RunFrames(n, kStep); }

  Engine engine;
  Scene* scene = nullptr;  // where Fighter and Bar create their objects
  MultiTargetCamera* multi = nullptr;
};

TEST_F(FramingTest, PlayersRigFramesPlayerAndOneEnemy) {
  struct Case { bool onlyPlayer; bool withEnemy; int expect; };
  for (const Case c : {Case{false, true, 2}, Case{true, true, 1}, Case{false, false, 1}}) {
    Engine local;
    scene = &local.scene();
    GameObject* camObj = local.scene().CreateObject("FramingCamera");
    camObj->AddComponent<Camera>();
    multi = camObj->AddComponent<MultiTargetCamera>();
    GameObject* player = Fighter("Player", "Player", Vector3(0, 1, 0));
    GameObject* enemy = c.withEnemy ? Fighter("Enemy", "Enemy", Vector3(0, 1, 4)) : nullptr;
    auto* rig = local.scene().CreateObject("Rig")->AddComponent<CameraTargetPlayers>();
    rig->cameraMultiTarget = multi;
    rig->onlyPlayer = c.onlyPlayer;
    local.RunFrame(kStep);
    const auto t = Targets();
    ASSERT_EQ(static_cast<int>(t.size()), c.expect);
    EXPECT_EQ(t[0], Marker(player));
    if (c.expect == 2) {
      EXPECT_EQ(t[1], Marker(enemy));
    }
  }
  scene = &engine.scene();
}

TEST_F(FramingTest, BarsFramedOnceTheyExistAndPlacedAtTheProjectedMarker) {
  GameObject* player = Fighter("Player", "Player", Vector3(-1, 1, 0));
  GameObject* enemy = Fighter("Enemy", "Enemy", Vector3(2, 1.5f, 1));
  GameObject* ghost = Fighter("Ghost", "Enemy", Vector3(0, 0, 0), /*withMarker=*/false);
  auto* rig = engine.scene().CreateObject("Rig")->AddComponent<CameraTargetAndHbController>();
  rig->cameraMultiTarget = multi;
  rig->healthBarOffset = Vector2(0.25f, 1.0f);

  Step(3);  // no bars yet: every step looks again and frames nothing
  EXPECT_TRUE(rig->healthbars.empty());
  EXPECT_TRUE(multi->targets.empty());

  GameObject* pb = Bar(player);
  GameObject* gb = Bar(ghost);
  GameObject* eb = Bar(enemy);
  const Vector3 ghostBarAt = gb->transform().position();
  Step();  // this step builds the list and frames the markers, nothing is moved yet
  ASSERT_EQ(rig->healthbars.size(), 3u);
  EXPECT_EQ(Targets(), (std::vector<GameObject*>{Marker(player), Marker(enemy)}));

  Step(3);  // the framing camera has settled on the static markers
  Camera* cam = multi->camera();
  for (auto [bar, fighter] : {std::pair{pb, player}, std::pair{eb, enemy}}) {
    const Vector3 want = cam->WorldToScreenPoint(Marker(fighter)->transform().position() + Vector3(0.25f, 1, 0));
    ExpectNear(bar->transform().position(), want, 1e-2f);
  }
  EXPECT_EQ(gb->transform().position(), ghostBarAt) << "a fighter without marker keeps its bar where it was";

  // A bar destroyed later is skipped from then on; the others keep following.
  Destroy(gb);
  Step(2);
  ExpectNear(pb->transform().position(),
             cam->WorldToScreenPoint(Marker(player)->transform().position() + Vector3(0.25f, 1, 0)), 1e-2f);

  // The list is never refreshed: a later bar is neither framed nor moved.
  GameObject* late = Bar(Fighter("Late", "Enemy", Vector3(5, 1, 0)));
  Step(2);
  EXPECT_EQ(rig->healthbars.size(), 3u);
  EXPECT_EQ(multi->targets.size(), 2u);
  EXPECT_EQ(late->transform().position(), Vector3(0, 0, 0));
}

}  // namespace
