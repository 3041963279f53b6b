// Bridge generator: layout, names, kinematic ends and hinge chain for the
// bridge kinds, a turned generator, and a rope bridge that hangs under physics.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "props/HingeDriftProbe.h"
#include "props/plankton.h"

namespace {

using Spanwright::plankton;

void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

struct BridgeCase {
  const char* label;
  int planks;
  bool rigid;
  bool rails;
  bool posts;
  float rotateY;
  const char* name;
};

// Builds one bridge per case in an engine of its own. The generator takes itself off the object
// during the frame that Build runs, so afterwards gen serves only for a null check and the tests
// read the object it leaves behind.
class BridgeLayoutTest : public ::testing::TestWithParam<BridgeCase> {
 protected:
  GameObject* Build(const BridgeCase& c) {
    GameObject* g = engine.scene().CreateObject("SpanwrightGenerator");
    g->transform().SetRotation(Euler(0, c.rotateY, 0));
    auto* p = g->AddComponent<plankton>();
    p->plankNumber = c.planks;
    p->rigidPlatform = c.rigid;
    p->includeHandRails = c.rails;
    p->includeEndPosts = c.posts;
    gen = p;
    // The settings must be in place before this frame, because the planks, posts and new name are
    // all made during it.
    engine.RunFrame();
    return g;
  }
  Engine engine;
  plankton* gen = nullptr;
};

// The test for the first plank comes before the one for the last, so a bridge of one plank would
// expect PlankFirst. With 50 planks, index 48 gives Plank48 and index 49 gives PlankLast.
std::string ExpectedPlankName(int i, int n) {
  if (i == 0) return "PlankFirst";
  if (i == n - 1) return "PlankLast";
  return "Plank" + std::to_string(i);
}

TEST_P(BridgeLayoutTest, PlanksRunAlongWorldX) {
  const BridgeCase& c = GetParam();
  GameObject* g = Build(c);
  EXPECT_EQ(g->name, c.name);
  EXPECT_EQ(g->GetComponent<plankton>(), nullptr) << "the generator removes itself";

  std::vector<GameObject*> planks, posts;
  // Splits the children by name prefix and keeps their order, so planks[i] is the i-th plank
  // built. The checks below on position, hinge and post order all rely on that.
  for (GameObject* child : g->children()) (child->name.rfind("Endpost", 0) == 0 ? posts : planks).push_back(child);
  ASSERT_EQ(static_cast<int>(planks.size()), c.planks);

  // For the generator turned by 90 degrees this is sin(45 degrees), about 0.707, so its planks are
  // expected to turn by 0.707 degrees. Unturned generators give 0.
  const Quaternion expectRot = Euler(0, std::sin(c.rotateY * math::kDeg2Rad / 2), 0);
  for (int i = 0; i < c.planks; ++i) {
    GameObject* p = planks[static_cast<size_t>(i)];
    SCOPED_TRACE(p->name);
    EXPECT_EQ(p->name, ExpectedPlankName(i, c.planks));
    // Build leaves the gap at its default of 1, so plank i stands at x = i. The turned case
    // expects the same positions: the row does not follow the generator's yaw.
    ExpectNear(p->transform().position(), Vector3(static_cast<float>(i), 0, 0));
    ExpectNear(p->transform().localScale(), Vector3(0.8f, 0.2f, 4.0f));
    // Quaternion components read as Euler degrees: a turned generator barely turns its planks.
    EXPECT_LT(AngleBetween(p->transform().rotation(), expectRot), 0.01f);

    auto* rb = p->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // Rope planks move except at the ends; a rigid bridge's template planks never move.
    const bool end = i == 0 || i == c.planks - 1;
    EXPECT_EQ(IsKinematic(*rb), end || c.rigid);
    HingeJoint* h = p->GetComponent<HingeJoint>();
    if (i == 0) {
      EXPECT_EQ(h, nullptr) << "the first plank's hinge is removed at the end of the frame";
    } else {
      // Each later plank hangs on the one before it, so following the hinges from the last plank
      // leads back to the first, which has nothing to connect to.
      ASSERT_NE(h, nullptr);
      ASSERT_NE(ConnectedBody(*h), nullptr);
      EXPECT_EQ(ConnectedBody(*h)->gameObject(), planks[static_cast<size_t>(i - 1)]);
    }
  }

  if (c.rails) {
    ASSERT_NE(gen, nullptr);
    // Rails of an inner plank sit where the template put them; the end planks' rails
    // of a rope bridge are nudged up at the start and down at the end.
    ASSERT_GE(c.planks, 3);
    // planks[1] can serve as the reference height only if it is not an end plank, hence the
    // minimum of three.
    const float inner = planks[1]->FindChild("LeftRail")->transform().position().y;
    const float dy = c.rigid ? 0.0f : 0.05f;
    for (const char* side : {"LeftRail", "RightRail"}) {
      EXPECT_NEAR(planks.front()->FindChild(side)->transform().position().y, inner + dy, 1e-4f) << side;
      EXPECT_NEAR(planks.back()->FindChild(side)->transform().position().y, inner - dy, 1e-4f) << side;
    }
  } else {
    for (GameObject* p : planks) EXPECT_EQ(p->FindChild("LeftRail"), nullptr);
  }

  if (c.posts) {
    // Last plank's x, half a gap and a fixed 0.3: 50 planks give 49 + 0.5 + 0.3 = 49.8.
    const float endX = static_cast<float>(c.planks - 1) + 0.5f + 0.3f;
    const std::vector<std::pair<std::string, Vector3>> want = {
        {"EndpostStart(Left)", Vector3(-0.98f, 0.47f, 1.74f)},
        {"EndpostStart(Right)", Vector3(-0.98f, 0.47f, -1.8f)},
        {"EndpostEnd(Left)", Vector3(endX, 0.47f, 1.8f)},
        {"EndpostEnd(Right)", Vector3(endX, 0.47f, -1.8f)},
    };
    ASSERT_EQ(posts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(posts[i]->name, want[i].first);
      ExpectNear(posts[i]->transform().position(), want[i].second);
    }
  } else {
    EXPECT_TRUE(posts.empty());
  }
}

// The label becomes part of the test's name, so it must be unique and alphanumeric. A case with
// rails needs at least three planks.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BridgeLayoutTest,
    ::testing::Values(BridgeCase{"Defaults", 50, false, true, true, 0, "Ropebridge_50_WithHandrailsWithEndposts"},
                      BridgeCase{"RigidWithRails", 50, true, true, true, 0, "Rigidbridge_50_WithHandrailsWithEndposts"},
                      BridgeCase{"RopeNoRailsNoPosts", 12, false, false, false, 0,
                                 "Ropebridge_12_WithoutHandrailsWithoutEndposts"},
                      BridgeCase{"RigidNoRails", 10, true, false, true, 0, "Rigidbridge_10_WithoutHandrailsWithEndposts"},
                      BridgeCase{"TurnedGenerator", 10, false, true, true, 90,
                                 "Ropebridge_10_WithHandrailsWithEndposts"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BridgeTest, DefaultsMatchTheEditor) {
  Engine engine;
  // Attached to no object, so no frame builds from it and the checks see the plain initial values.
  plankton p;
  EXPECT_EQ(p.plankNumber, 50);
  EXPECT_EQ(p._plankGap, 1.0f);
  EXPECT_EQ(p.plankWidth, 4.0f);
  EXPECT_FALSE(p.rigidPlatform);
  EXPECT_TRUE(p.includeHandRails && p.includeEndPosts && p.autoRenameBridge);
  EXPECT_EQ(p.counter, 1);
  const TypeInfo& info = TypeRegistry::Of<plankton>();
  ASSERT_NE(info.FindField("plankNumber"), nullptr);
  EXPECT_EQ(info.FindField("plankNumber")->header, "Plank Settings");
  EXPECT_EQ(info.FindField("rigidPlatform")->header, "Bridge Settings");
  // Help texts are compared exactly, double spaces included, so rewording one in the component
  // means changing it here too.
  EXPECT_EQ(info.FindField("rigidPlatform")->help,
            "Do you want a straight wooden bridge, or a rope bridge that hangs down and reacts to physics?");
  EXPECT_EQ(info.FindField("_plankGap")->help,
            "Best results are up to a 1.1 gap.  If you remove the slider and exceed this, you may see unpredictable results.");
}

TEST(BridgeTest, OnePlankIsBothEnds) {
  Engine engine;
  GameObject* g = engine.scene().CreateObject("G");
  g->transform().SetPosition(Vector3(2, 3, 4));
  auto* p = g->AddComponent<plankton>();
  p->plankNumber = 1;
  p->_plankGap = 1.1f;
  p->plankWidth = 2;
  engine.RunFrame();
  // One plank and four posts, in the order plank, start left, start right, end left, end right.
  // Indices 1 and 3 below are therefore the two left posts.
  ASSERT_EQ(g->children().size(), 5u);
  GameObject* plank = g->children()[0];
  EXPECT_EQ(plank->name, "PlankFirst");
  EXPECT_TRUE(IsKinematic(*plank->GetComponent<Rigidbody>()));
  EXPECT_EQ(plank->GetComponent<HingeJoint>(), nullptr);
  EXPECT_EQ(g->name, "Ropebridge_1_WithHandrailsWithEndposts");
  // The far posts are measured from the only plank.
  ExpectNear(g->children()[3]->transform().position(), Vector3(2 + 0.55f + 0.3f, 3.47f, 4 + 0.9f));
  // Sideways offsets follow the plank width: 1.74 at width 4 becomes 0.87 at width 2. The 0.98
  // along x stays the same at a gap of 1.1, while the far post's half gap grows to 0.55.
  ExpectNear(g->children()[1]->transform().position(), Vector3(2 - 0.98f, 3.47f, 4 + 0.87f));
  // Only the first plank's rails exist to be moved, and they are.
  GameObject* asset = Resources::Load("Planky_w_rope_and_rails");
  ASSERT_NE(asset, nullptr);
  // The rail is a child of a plank scaled to 0.2 in y, so its local height shrinks by that factor
  // in the world.
  const float railHeight = asset->FindChild("LeftRail")->transform().localPosition().y * 0.2f;
  EXPECT_NEAR(plank->FindChild("LeftRail")->transform().position().y, 3 + railHeight + 0.05f, 1e-4f);
}

TEST(BridgeTest, MenuEntryBuildsADefaultBridge) {
  Engine engine;
  // Takes no scene argument, so the object lands in the engine that is already alive. It keeps
  // this first name until a frame has built the bridge.
  GameObject* g = plankton::CreateBridge();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name, "SpanwrightGenerator");
  engine.RunFrame();
  EXPECT_EQ(g->name, "Ropebridge_50_WithHandrailsWithEndposts");
  // 50 planks and 4 end posts.
  EXPECT_EQ(g->children().size(), 54u);
}

TEST(BridgeTest, NoPlanksNoPosts) {
  Engine engine;
  GameObject* g = engine.scene().CreateObject("G");
  g->AddComponent<plankton>()->plankNumber = 0;
  LogCapture log;
  engine.RunFrame();
  EXPECT_TRUE(g->children().empty());
  // End posts are still switched on here, yet the name says Without: that part reports what was
  // built, while the handrail part follows the setting.
  EXPECT_EQ(g->name, "Ropebridge_0_WithHandrailsWithoutEndposts");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "plankton: no planks were built, so no end posts are added"));
}

TEST(BridgeTest, NoRenameKeepsTheObjectName) {
  Engine engine;
  GameObject* g = engine.scene().CreateObject("MyBridge");
  auto* p = g->AddComponent<plankton>();
  p->plankNumber = 10;
  p->autoRenameBridge = false;
  engine.RunFrame();
  EXPECT_EQ(g->name, "MyBridge");
  // 10 planks and 4 posts: switching the rename off leaves the building itself unchanged.
  EXPECT_EQ(g->children().size(), 14u);
}

TEST(BridgeTest, MissingTemplateBuildsNothing) {
  Engine engine;
  const auto dir = std::filesystem::temp_directory_path() / "ragbrawl-no-templates";
  std::filesystem::create_directories(dir);
  // The directory must hold no templates and be set before the frame that loads them. The
  // generator then stops early, leaving the object without children and with its old name.
  engine.SetAssetDir(dir.string());
  GameObject* g = engine.scene().CreateObject("G");
  g->AddComponent<plankton>()->plankNumber = 10;
  LogCapture log;
  engine.RunFrame();
  EXPECT_TRUE(g->children().empty());
  EXPECT_EQ(g->name, "G");
  bool named = false;
  // One entry must both be an error and name the template; other log entries are allowed.
  for (const auto& e : log.entries()) named |= e.level == LogLevel::Error && e.message.find("Planky_w_rope_and_rails") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(BridgeTest, RopeBridgeHangsFromItsEnds) {
  Engine engine;
  GameObject* g = engine.scene().CreateObject("G");
  g->AddComponent<plankton>()->plankNumber = 10;
  engine.RunFrame();
  // The planks come first among the children, so the first ten leave out the end posts, which are
  // not part of the hinge chain.
  std::vector<GameObject*> planks(g->children().begin(), g->children().begin() + 10);
  HingeDriftProbe probe;
  probe.Capture(planks);
  float drift = 0;
  // Keeps the worst value of all frames, so a joint that parts briefly and closes again still
  // fails the test.
  engine.onFrameEnd = [&] { drift = std::max(drift, probe.Measure()); };
  engine.RunGameSeconds(3.0);
  // The hook refers to the local probe and drift, which are destroyed before the engine declared
  // above them, so it must not stay installed.
  engine.onFrameEnd = nullptr;
  ExpectNear(planks.front()->transform().position(), Vector3(0, 0, 0));
  ExpectNear(planks.back()->transform().position(), Vector3(9, 0, 0));
  EXPECT_LT(planks[5]->transform().position().y, -0.01f) << "the middle sags under gravity";
  EXPECT_LT(drift, 0.05f) << "the chain stays connected";
  // std::max keeps its first argument when the second is NaN, so the drift check alone could miss
  // a chain whose positions have blown up.
  for (GameObject* p : planks) EXPECT_TRUE(IsFinite(p->transform().position()));
}

}  // namespace
