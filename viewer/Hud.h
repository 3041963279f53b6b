#pragma once
// The heads-up display drawn over the picture from the game's own state: health
// bars where the camera rig puts them, the on-screen joystick, the strike keys,
// the gesture trail and detections, the ad overlay and the rating panel.
#include <deque>
#include <string>
#include <vector>

#include "engine/Engine.h"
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
// does not move.
std::vector<HealthBarView> CollectHealthBars(Scene& scene, const View& view, int width, int height);

// A gesture the detector reported, shown for a while.
struct GestureNote {
  std::string name;
  std::string picture;  // sprite or texture name of the gesture
  double time = 0;
};

class Hud {
 public:
  // Draws into ImGui's background list of the current frame; buttons of the
  // game's interface that the player presses are sent to `input`.
  void Draw(Scene& scene, const View& view, int width, int height, WindowInput& input);
  void OnGestureDetected(const std::string& name, const std::string& picture, double time);
  const std::vector<HealthBarView>& bars() const { return bars_; }

 private:
  void DrawBars(ImDrawList* dl);
  void DrawStick(ImDrawList* dl, const WindowInput& input, int height);
  void DrawKeys(Scene& scene);
  void DrawGestures(Scene& scene, int width, int height);
  void DrawAd(int width, int height);
  void DrawRating(Scene& scene, WindowInput& input);

  std::vector<HealthBarView> bars_;
  std::deque<Vector2> trail_;  // stick positions, newest last
  std::deque<GestureNote> gestures_;
  double now_ = 0;
};

}  // namespace viewer
