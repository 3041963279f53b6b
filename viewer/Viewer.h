#pragma once
// The fight in a window: SDL2 with an OpenGL 3.3 core context, the scene drawn
// as shaded solids through the level's camera, the HUD and the debug panels in
// Dear ImGui, and the mouse and keyboard fed to the game through the engine's
// input driver. The game runs in fixed steps of the engine (0.02 s) inside
// frames at the display rate; with `seconds` set it runs frames of exactly
// 1/60 s instead, so a window run can be repeated headless frame for frame.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runner/FightRunner.h"
#include "app/runner/Recording.h"
#include "viewer/Hud.h"
#include "viewer/SceneDraw.h"
#include "viewer/WindowInput.h"

struct SDL_Window;
union SDL_Event;

namespace viewer {

class Renderer;

class ViewerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ViewerOptions {
  FightOptions fight;
  int width = 1280, height = 720;
  double seconds = 0;      // > 0: run this much game time in 1/60 s frames, then stop
  std::string screenshot;  // PNG of the last frame
  bool hidden = false;     // no window on screen (tests, benchmarks)
  bool vsync = true;
  bool debugDrawing = false;  // start with every debug drawing on
  bool openPanels = false;    // start with the panels unfolded
  std::string record;      // write a recording of what is played
  std::string replay;      // show this recording instead, with a timeline
};

// Debug drawing switches.
struct DebugDraw {
  bool colliders = false;
  bool joints = false;
  bool centerOfMass = false;
  bool contacts = false;
  bool velocities = false;
};

class Viewer {
 public:
  explicit Viewer(const ViewerOptions& options);  // opens the window; throws ViewerError, FightSetupError
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // One display frame: events, zero or one game frame, drawing. False once the
  // window is closed or the timed run is over.
  bool Frame();
  // Frames until Frame() says stop; writes the screenshot if asked. Returns the exit code.
  int Run();

  FightSession& session() { return *session_; }
  bool replaying() const { return replay_ != nullptr; }
  // Replay: the recorded frames run so far, of how many.
  size_t replayFrame() const;
  size_t replayFrames() const { return recording_.frames.size(); }
  // Replay: runs the recording up to frame `frame` (re-running from the start
  // to go back).
  void SeekTo(size_t frame);
  WindowInput& input() { return input_; }
  Hud& hud() { return hud_; }
  DebugDraw& debug() { return debug_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The view of the last frame drawn.
  const View& view() const { return view_; }
  // RGBA of the last frame drawn, rows from the top.
  const std::vector<uint8_t>& lastPicture() const { return picture_; }
  // Keep every frame's picture (tests and screenshots; costs a read-back per frame).
  void KeepPictures(bool on) { keepPictures_ = on; }

  // Called with each game frame's length after it ran (recordings).
  std::function<void(float)> onGameFrame;
  // Replaces the level's session (restart); `makeDriver` gives the input driver.
  void Restart();

  // Drawing alone (no events, no game frame), for the benchmark.
  void DrawOnly();

  // Controls.
  bool paused = false;
  float timeScale = 1.0f;    // slow motion below 1: shorter game frames per display frame
  bool freeLook = false;
  bool showPanels = true;

 private:
  void HandleEvent(const SDL_Event& e);
  void Draw();
  void DrawDebug(Renderer& r, const std::vector<Solid>& solids);
  void DrawPanels();
  void SubscribeGestures();
  float NextGameFrameSeconds();
  void AfterGameFrame(float dt);
  void ReplayFrames(float wallSeconds);
  void DrawTimeline();

  ViewerOptions options_;
  SDL_Window* window_ = nullptr;
  void* glContext_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  FightSession* session_ = nullptr;
  std::unique_ptr<FightSession> liveSession_;
  std::unique_ptr<RecordingWriter> recorder_;
  Recording recording_;
  std::unique_ptr<ReplaySession> replay_;
  bool replayPlaying_ = true;
  double replayClock_ = 0;
  WindowInput input_;
  Hud hud_;
  DebugDraw debug_;
  View view_;
  OrbitCamera orbit_;
  int width_ = 0, height_ = 0;
  bool quit_ = false;
  bool stepOnce_ = false;
  bool restartRequested_ = false;
  bool keepPictures_ = false;
  std::vector<uint8_t> picture_;
  uint64_t lastTicks_ = 0;
  // Per-fighter histories for the panels' plots.
  struct History {
    std::string name;
    std::vector<float> health, pelvisHeight;
  };
  std::vector<History> history_;
  // Contacts that began in recent game frames, kept half a second so they can be seen.
  struct RecentContact {
    Vector3 point, normal;
    double time;
  };
  std::deque<RecentContact> contacts_;
  void* gestureChecker_ = nullptr;
  uint64_t gestureHandle_ = 0;
  int levelLoadsSeen_ = 0;
};

// Writes RGBA rows (top first) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace viewer
