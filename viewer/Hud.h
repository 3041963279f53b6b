#pragma once
// The heads-up display drawn over the picture from the game's own state: health
// bars where the camera rig puts them, the on-screen joystick, the strike keys,
// the gesture trail and detections, the ad overlay and the rating panel.
#include <deque>
#include <string>
#include <vector>

#include <map>
#include <memory>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "gestures/GestureTexture.h"
#include "viewer/SceneDraw.h"

struct ImDrawList;

namespace viewer {

class WindowInput;

struct HealthBarView {
  GameObject* bar = nullptr;
  GameObject* fighter = nullptr;
  float fill = 1.0f;        // from the bar's state machine ("tempValue")
  Vector2 pixel{0, 0};      // centre, window pixels from the top-left
  bool placedByRig = false; // the camera rig moved it (else it follows the fighter)
  Color color;
};

// The bars of the scene and where they go. `view` places bars the level's rig
// does not move, and every bar when `followRig` is off (the free-look camera,
// which the rig knows nothing of).
std::vector<HealthBarView> CollectHealthBars(Scene& scene, const View& view, int width, int height,
                                             bool followRig = true);

// A gesture the detector reported, shown for a while.
struct GestureNote {
  std::string name;
  std::shared_ptr<const Nubbly::Texture2D> picture;  // may be empty
  double time = 0;
};

// A button of the game's own interface as drawn on screen: a press inside it
// is a pointer press on its scene object.
struct PressTarget {
  Vector2 min{0, 0}, max{0, 0};  // window pixels, top-left origin
  GameObject* object = nullptr;
  std::string label;
};

class Hud {
 public:
  // Draws into ImGui's background list of the current frame; buttons of the
  // game's interface that the player presses are sent to `input`.
  void Draw(Scene& scene, const View& view, int width, int height, WindowInput& input, bool followRig = true);
  void OnGestureDetected(const std::string& name, std::shared_ptr<const Nubbly::Texture2D> picture, double time);
  const std::vector<HealthBarView>& bars() const { return bars_; }
  const std::deque<GestureNote>& gestures() const { return gestures_; }
  // The game's buttons drawn in the last frame (ad close, rating stars, submit).
  const std::vector<PressTarget>& targets() const { return targets_; }
  // The object under a press at (x, y), if any.
  GameObject* TargetAt(float x, float y) const;
  // Frees the GL textures of gesture pictures (before the context goes).
  void ReleaseTextures();

 private:
  void DrawBars(ImDrawList* dl);
  void DrawStick(ImDrawList* dl, const WindowInput& input, int height);
  void DrawKeys(Scene& scene);
  void DrawGestures(Scene& scene, int width, int height);
  void DrawAd(int width, int height);
  void DrawRating(Scene& scene);
  unsigned TextureOf(const Nubbly::Texture2D& t);

  std::vector<HealthBarView> bars_;
  std::deque<Vector2> trail_;  // stick positions, newest last
  std::deque<GestureNote> gestures_;
  std::vector<PressTarget> targets_;
  std::map<const Nubbly::Texture2D*, unsigned> textures_;
  double now_ = 0;
};

}  // namespace viewer
