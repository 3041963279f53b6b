// Camera projection, main camera, multi-target framing, joystick, haptics and
// the headless user-interface components.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/HapticFeedback.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/MultiTargetCamera.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/UI.h"
#include "engine/VirtualJoystick.h"
#include "engine/Prelude.h"

namespace {

// The one object of this type calls RegisterEngineTypes while static initialisation runs, which is
// before gtest starts the first test. The JSON scene near the end of the file names its components
// only by strings such as "Canvas" or "Button".
struct Registered {
  Registered() { RegisterEngineTypes(); }
} registered;

// The screen size is static state, so SetUp fixes it at 800 by 400 for the pixel expectations and
// TearDown puts a portrait size in its place. The engine is a member, so each test gets a new one,
// built before SetUp runs.
class UiCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::Set(800, 400, 320); }
  void TearDown() override { Screen::Set(1080, 1920, 320); }
  Engine engine;
};

TEST_F(UiCameraTest, WorldToScreenPointPixelsAndDistance) {
  GameObject* o = engine.scene().CreateObject("Cam");
  o->tag = "MainCamera";
  Camera* cam = o->AddComponent<Camera>();
  cam->fieldOfView = 90;  // tan(45°) = 1: at distance d the view is 2d high and 4d wide (aspect 2)
  o->transform().SetPosition(Vector3(1, 2, 3));
  ASSERT_EQ(Camera::main(), cam);
  // Screen z is the distance along the view axis. For (-9, 7, 13) the offset from the camera is
  // (-10, 5, 10); at distance 10 the half width is 20 and the half height 10, so the point lies at
  // a quarter of 800 and three quarters of 400.
  struct Case {
    Vector3 world;
    Vector3 screen;
  } cases[] = {
      {{1, 2, 13}, {400, 200, 10}},    // straight ahead: the centre
      {{21, 2, 13}, {800, 200, 10}},   // right edge: x offset = 2 * distance
      {{1, -8, 13}, {400, 0, 10}},     // bottom edge
      {{-9, 7, 13}, {200, 300, 10}},
      {{1, 2, 3.5f}, {400, 200, 0.5f}},
  };
  for (const auto& c : cases) {
    const Vector3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.world.x;
    EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.world.y;
    EXPECT_NEAR(s.z, c.screen.z, 1e-4);
    // The distance kept in z is what makes the projection reversible: x and y alone would only
    // give a ray.
    const Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(Distance(back, c.world), 0, 1e-3);
  }
  // Turned to look along +X, a point ahead is at the centre; one behind has negative z.
  o->transform().SetRotation(Euler(0, 90, 0));
  const Vector3 s = cam->WorldToScreenPoint(Vector3(6, 2, 3));
  EXPECT_NEAR(s.x, 400, 1e-3);
  EXPECT_NEAR(s.z, 5, 1e-4);
  EXPECT_LT(cam->WorldToScreenPoint(Vector3(-4, 2, 3)).z, 0);
  // This point lies on the view axis, so its x and y still project to the centre; only the
  // negative depth can rule it out.
  EXPECT_FALSE(cam->InView(Vector3(-4, 2, 3)));
  // The main camera is found by its tag, so a retagged object drops out at once even though its
  // Camera component still exists.
  o->tag = "Untagged";
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(UiCameraTest, MultiTargetCameraKeepsEveryTargetInView) {
  GameObject* o = engine.scene().CreateObject("Rig");
  Camera* cam = o->AddComponent<Camera>();
  auto* rig = o->AddComponent<MultiTargetCamera>();
  rig->padding = 0.5f;
  rig->pitch = 20;
  GameObject* a = engine.scene().CreateObject("A");
  GameObject* b = engine.scene().CreateObject("B");
  // The null entry stays in the list for the whole test, so the framing has to pass over it.
  rig->SetTargets({&a->transform(), &b->transform(), nullptr});
  ASSERT_EQ(rig->camera(), cam);
  // The pairs stress different limits: a 6-unit spread across, an 8-unit spread upwards, and 30
  // units across combined with 9 in depth.
  const Vector3 spots[][2] = {{{-3, 0, 0}, {3, 0, 0}}, {{0, 0, 0}, {0, 8, 1}}, {{-20, 1, 5}, {10, 0, -4}}};
  for (const auto& s : spots) {
    a->transform().SetPosition(s[0]);
    b->transform().SetPosition(s[1]);
    // The rig moves the camera during the frame, so the targets must be placed before it and the
    // projection read after it.
    engine.RunFrame();
    for (GameObject* t : {a, b}) {
      const Vector3 v = cam->WorldToViewportPoint(t->transform().position());
      EXPECT_GT(v.z, cam->nearClipPlane);
      EXPECT_GE(v.x, 0.0f);
      EXPECT_LE(v.x, 1.0f);
      EXPECT_GE(v.y, 0.0f);
      EXPECT_LE(v.y, 1.0f);
    }
    // Tight: moving 10 % closer would push one of them out.
    Vector3 p;
    Quaternion q;
    ASSERT_TRUE(rig->ComputePose(p, q));
    const Vector3 centre = (glm::min(s[0], s[1]) + glm::max(s[0], s[1])) * 0.5f;
    // Scaling the offset from the centre of the targets' box keeps the viewing direction and takes
    // a fifth off the distance. No frame runs before the check, so the rig can't move the camera
    // back.
    o->transform().SetPosition(centre + (p - centre) * 0.8f);
    bool outside = false;
    for (GameObject* t : {a, b}) {
      const Vector3 v = cam->WorldToViewportPoint(t->transform().position());
      outside = outside || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1;
    }
    EXPECT_TRUE(outside);
  }
}

// Stands in for real input: each poll copies the stick field into the coming frame, so a value set
// before RunFrame is the one that frame sees.
class StickDriver : public InputDriver {
 public:
  Vector2 stick{0, 0};
  void Poll(InputFrame& next, double, long long) override { next.stick = stick; }
};

TEST_F(UiCameraTest, JoystickFollowsTheDriverUnlessSetByCode) {
  StickDriver driver;
  engine.SetInputDriver(&driver);
  GameObject* o = engine.scene().CreateObject("Stick");
  o->tag = "Joystick";
  auto* j = o->AddComponent<VirtualJoystick>();
  j->deadZone = 0.1f;
  // The length is about 0.56, between the dead zone of 0.1 and the edge of the disc at 1, so the
  // value must come through exactly, with no rescaling for the dead zone.
  driver.stick = {0.5f, -0.25f};
  engine.RunFrame();
  EXPECT_EQ(GameObject::FindWithTag("Joystick")->GetComponent<VirtualJoystick>()->Direction(), Vector2(0.5f, -0.25f));
  // The length is 5, so the expected direction is (3/5, 4/5).
  driver.stick = {3, 4};  // outside the disc: normalised
  engine.RunFrame();
  EXPECT_NEAR(j->Direction().x, 0.6f, 1e-6);
  EXPECT_NEAR(j->Direction().y, 0.8f, 1e-6);
  driver.stick = {0.05f, 0};  // inside the dead zone
  engine.RunFrame();
  EXPECT_EQ(j->Direction(), Vector2(0, 0));
  // The driver still reports a stick inside the dead zone, which alone would read as zero. Seeing
  // (-1, 0) after a frame shows that a direction set by code outlasts polling.
  j->SetDirection({-1, 0});
  engine.RunFrame();
  EXPECT_EQ(j->Direction(), Vector2(-1, 0));
  j->ClearDirection();
  EXPECT_EQ(j->Direction(), Vector2(0, 0));
  // The driver is a local that dies when this body ends, while the engine lives until the fixture
  // is destroyed, so it has to be detached here.
  engine.SetInputDriver(nullptr);
}

// The pulse list and the device flags are static, hence a Reset at both ends. A pulse is recorded
// whether or not it could be played, which is why three calls give three entries.
TEST_F(UiCameraTest, HapticsAreRecordedWithFallback) {
  HapticFeedback::Reset();
  GameObject* o = engine.scene().CreateObject("Hitter");
  auto* host = o->AddComponent<Camera>();
  HapticFeedback::TransientHaptic(0.5f, 0.5f, false, host, -1);  // before the engine exists
  HapticFeedback::CreateEngine();
  // The intensity of 1.7 is above the range and is recorded as 1. The third argument allows a
  // rumble, but this pulse plays, so none is used.
  HapticFeedback::TransientHaptic(1.7f, 0.05f, true, host, 2);
  HapticFeedback::SetDeviceSupportsHaptics(false);
  // With haptics unsupported and the rumble allowed, the pulse falls back to it. A null host is
  // accepted.
  HapticFeedback::TransientHaptic(0.85f, 0.7f, true, nullptr, -1);
  const auto& p = HapticFeedback::pulses();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FALSE(p[0].played);
  EXPECT_TRUE(p[1].played);
  EXPECT_FALSE(p[1].rumbled);
  EXPECT_EQ(p[1].intensity, 1.0f);
  EXPECT_EQ(p[1].controllerId, 2);
  EXPECT_EQ(p[1].host, "Hitter");
  EXPECT_TRUE(p[2].rumbled);
  EXPECT_TRUE(HapticFeedback::engineCreated());
  HapticFeedback::Reset();
  EXPECT_TRUE(HapticFeedback::pulses().empty());
}

// Receives the button's click by name: Reflect ties the strings "Bump" and "Say" to the member
// functions, so scene data can call them without knowing the class.
class Counter : public Component {
  RB_COMPONENT(Counter)
 public:
  int n = 0;
  std::string word;
  void Bump() { ++n; }
  void Say(std::string w) { word = std::move(w); }
  static void Reflect(TypeBuilder<Counter>& t) { t.Method("Bump", &Counter::Bump).Method("Say", &Counter::Say); }
};

TEST_F(UiCameraTest, UiComponentsFromSceneDataAndButtonClicks) {
  // Must come before the level is loaded, because the data asks for a component of type "Counter".
  TypeRegistry::Add<Counter>();
  engine.LoadLevelData(Json::parse(R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [400, 300]}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [200, 20]},
                                     {"type": "Image", "sprite": "bar", "color": "#FF000080", "fillAmount": 0.5}]},
      {"name": "Label", "components": [{"type": "Text", "text": "Round 1", "color": [0, 1, 0]}]},
      {"name": "Trail", "components": [{"type": "LineRenderer", "points": [[0, 0, 0], [1, 0, 0]], "width": 0.2, "material": "Trail"}]},
      {"name": "Go", "components": [{"type": "Button", "onClickTarget": "/Logic", "onClickMethod": "Say", "onClickArgument": "go",
                                     "clickEvent": "PRESSED"},
                                    {"type": "StateMachineComponent", "states": [{"name": "Up", "transitions": {"PRESSED": "Down"}}, {"name": "Down"}]}]}]},
    {"name": "Logic", "components": [{"type": "Counter"}]}]})"),
                        "ui.json");
  GameObject* canvas = engine.scene().Find("Canvas");
  // The width ratio is 800 / 400 = 2 and the height ratio 400 / 300 = 1.33; the factor follows the
  // width.
  EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 2.0f);
  auto* img = canvas->FindChild("Bar")->GetComponent<Image>();
  EXPECT_EQ(img->sprite, "bar");
  EXPECT_NEAR(img->color.a, 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(canvas->FindChild("Bar")->GetComponent<RectTransform>()->width(), 200);
  EXPECT_EQ(canvas->FindChild("Label")->GetComponent<Text>()->text, "Round 1");
  auto* line = canvas->FindChild("Trail")->GetComponent<LineRenderer>();
  EXPECT_EQ(line->positionCount(), 2);
  // Growing the line to three positions makes index 2 valid; index 5 further down stays outside
  // and is reported in the log.
  line->SetPositionCount(3);
  line->SetPosition(2, Vector3(2, 0, 0));
  EXPECT_EQ(line->GetPosition(2), Vector3(2, 0, 0));
  {
    LogCapture log;
    line->SetPosition(5, Vector3(0, 0, 0));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
  }
  engine.RunFrame();
  GameObject* go = canvas->FindChild("Go");
  auto* button = go->GetComponent<Button>();
  int heard = 0;
  button->AddListener([&] { ++heard; });
  // One press has three effects: the listener runs, "Say" is called on the Logic object with "go",
  // and PRESSED takes the state machine on the button's own object from Up to Down.
  engine.PointerDown(go);  // a press on the object clicks it
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(engine.scene().Find("Logic")->GetComponent<Counter>()->word, "go");
  EXPECT_EQ(go->GetComponent<StateMachineComponent>()->ActiveStateName(), "Down");
  // A button that is not interactable refuses the click before listeners or the click count are
  // touched.
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(button->clickCount(), 1);
}

}  // namespace
