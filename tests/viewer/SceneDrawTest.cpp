// What the window draws, checked without a window: the view maps points where
// the engine camera does, and every collider of the arena becomes a solid in
// its fighter's colour.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/runner/FightRunner.h"
#include "engine/Camera.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "viewer/SceneDraw.h"

using namespace viewer;

namespace {

struct ScreenSize {
  ScreenSize(int w, int h) : oldW(Screen::width()), oldH(Screen::height()), dpi(Screen::dpi()) { Screen::Set(w, h, dpi); }
  ~ScreenSize() { Screen::Set(oldW, oldH, dpi); }
  int oldW, oldH;
  float dpi;
};

}  // namespace

TEST(ViewerView, ProjectsPointsWhereTheEngineCameraDoes) {
  const ScreenSize screen(1280, 720);
  RegisterGameTypes();
  Engine engine;
  GameObject* o = engine.scene().CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  struct Case {
    Vector3 position;
    Vector3 euler;
    float fov;
  };
  for (const Case& c : {Case{{-12, 2, 0}, {10, 90, 0}, 60}, Case{{0, 5, -10}, {25, 0, 0}, 45},
                        Case{{3, 1, 7}, {-5, 200, 15}, 70}}) {
    o->transform().SetPosition(c.position);
    o->transform().SetRotation(Euler(c.euler));
    cam->fieldOfView = c.fov;
    const View v = ViewOf(*cam, 1280.0f / 720.0f);
    const Matrix4 vp = v.ViewProjection();
    for (const Vector3& offset : {Vector3(0, 0, 8), Vector3(1.5f, -0.7f, 5), Vector3(-2, 1.2f, 12)}) {
      const Vector3 world = c.position + Euler(c.euler) * offset;
      const Vector3 expected = cam->WorldToScreenPoint(world);  // pixels from the bottom-left
      const Vector3 px = v.ToPixels(world, 1280, 720);           // pixels from the top-left
      EXPECT_NEAR(px.x, expected.x, 0.01f);
      EXPECT_NEAR(720.0f - px.y, expected.y, 0.01f);
      EXPECT_NEAR(px.z, expected.z, 1e-4f);
      // The GL matrices put the point at the same place in normalised coordinates.
      const Vector4 clip = vp * Vector4(world, 1.0f);
      EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 1280.0f, expected.x, 0.05f);
      EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * 720.0f, expected.y, 0.05f);
      EXPECT_GT(clip.z / clip.w, -1.0f);
      EXPECT_LT(clip.z / clip.w, 1.0f);
    }
  }
}

TEST(ViewerView, SolidModelMatricesCoverTheCollidersExtent) {
  // A capsule along X of radius 0.1 and height 0.6: its cylinder runs 0.4 along X.
  Solid s;
  s.shape = SolidShape::Capsule;
  s.position = {1, 2, 3};
  s.radius = 0.1f;
  s.height = 0.6f;
  s.direction = 0;
  const Matrix4 m = glm::scale(s.Model(), Vector3(1, 0.4f, 1));
  const Vector3 top = Vector3(m * Vector4(0, 0.5f, 0, 1)), side = Vector3(m * Vector4(1, 0, 0, 1));
  EXPECT_NEAR(std::fabs(top.x - 1), 0.2f, 1e-5f);
  EXPECT_NEAR(top.y, 2, 1e-5f);
  EXPECT_NEAR(glm::length(side - s.position), 0.1f, 1e-5f);
  // A box of size (2, 1, 0.5) rotated 90 degrees about Y: its local X corner goes to -Z.
  Solid b;
  b.halfExtents = {1, 0.5f, 0.25f};
  b.rotation = Euler(0, 90, 0);
  const Vector3 corner = Vector3(b.Model() * Vector4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_NEAR(corner.y, 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(corner.z), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(corner.x), 0.25f, 1e-5f);
}

TEST(ViewerScene, EveryFighterPartIsDrawnInItsFightersColour) {
  FightOptions options;
  FightSession session(options);
  const std::vector<Solid> solids = CollectSolids(session.engine().scene());
  ASSERT_EQ(session.fighters().size(), 2u);
  for (const auto& f : session.fighters()) {
    int parts = 0;
    for (const Solid& s : solids)
      if (s.fighter == f.object) {
        ++parts;
        EXPECT_EQ(s.color, FighterColor(f.stats.tag, 0)) << s.object->name;
      }
    // Pelvis, body, head, two hands, four arm and four leg pieces, two feet.
    EXPECT_EQ(parts, 15) << f.stats.name;
    // The pelvis solid sits where the pelvis body is.
    GameObject* pelvis = f.body->PlayerParts[RagdollCharacter::kPelvis];
    bool found = false;
    for (const Solid& s : solids)
      if (s.object == pelvis) found = glm::length(s.position - pelvis->transform().position()) < 0.5f;
    EXPECT_TRUE(found) << f.stats.name;
  }
  // The floor is there too, in the level's grey.
  int unowned = 0;
  for (const Solid& s : solids) unowned += s.fighter == nullptr;
  EXPECT_GE(unowned, 1);
  EXPECT_FALSE(FighterColor("Player", 0) == FighterColor("Enemy", 0));
}

TEST(ViewerScene, AWeaponKeepsItsColourInAFightersHand) {
  FightOptions options;
  options.level = "assets/levels/weapons.json";
  options.input = "bot";
  FightSession session(options);
  GameObject* bat = session.engine().scene().Find("Bat");
  ASSERT_NE(bat, nullptr);
  bool held = false;
  for (int i = 0; i < 600 && !held; ++i) {
    session.Step();
    held = FighterOf(bat) != nullptr;
  }
  ASSERT_TRUE(held) << "the bot never picked the bat up";
  int batSolids = 0;
  for (const Solid& s : CollectSolids(session.engine().scene()))
    for (GameObject* p = s.object; p; p = p->parent())
      if (p == bat) {
        ++batSolids;
        EXPECT_FALSE(s.color == FighterColor(s.fighter->tag, 0)) << s.object->name;
        break;
      }
  EXPECT_EQ(batSolids, 2);  // handle and tip
}
