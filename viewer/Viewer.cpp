/*
 * Runs a fight, live or from a recording, in an SDL window and draws it with debug lines, HUD and
 * panels. Each Frame handles events, carries out a requested restart, advances the session and
 * then draws. Restart builds the session that session_ points to, owned by either liveSession_ or
 * replay_. Each game frame that is run, live, replayed or sought, is followed by AfterGameFrame,
 * which gathers contacts and history for the drawing code. Keys and buttons mostly set flags that
 * the next Frame acts on.
 */
#include "viewer/Viewer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "combat/HitController.h"
#include "engine/Camera.h"
#include "engine/StateMachine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "viewer/Renderer.h"

namespace viewer {

namespace {

constexpr float kTimedFrame = 1.0f / 60.0f;
const Color kSky{0.62f, 0.72f, 0.84f, 1.0f};

// The picture is drawn into an off-screen target first: it reads back the same
// whether or not the window is mapped, and is then copied to the window.
struct FrameTarget {
  // A zero fbo means nothing has been made yet; both Resize and Release go by it.
  unsigned fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  // Called for each drawn frame, so an unchanged size returns at once. After a real resize
  // framebuffer 0 is bound, and the caller has to bind fbo before drawing.
  void Resize(int w, int h) {
    if (w == width && h == height && fbo) return;
    Release();
    width = w;
    height = h;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw ViewerError("the OpenGL driver cannot draw into an off-screen picture");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void Release() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }
};
// Outlives the Viewer and has no destructor that calls GL, so ~Viewer must release it while the
// context still exists.
FrameTarget g_target;

// Null when there is no body or the part list is too short; the entry itself may be null too, so
// callers test the result. index must not be negative.
GameObject* PartOf(const RagdollCharacter* rc, int index) {
  return rc && static_cast<int>(rc->PlayerParts.size()) > index ? rc->PlayerParts[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

// Expects tightly packed rows from the top, as ReadPixels returns them. A 1280x720 picture needs
// at least 3686400 bytes; with fewer, or an empty size, nothing is written and the result is
// false.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

// The order matters: SDL, window, context, ImGui, renderer, then the session. Each step uses the
// ones before it.
Viewer::Viewer(const ViewerOptions& options) : options_(options) {
  if (options_.width < 160 || options_.height < 120 || options_.width > 8192 || options_.height > 8192)
    throw ViewerError("--width and --height must be between 160x120 and 8192x8192");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw ViewerError(std::string("cannot open a window: ") + SDL_GetError());
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow("ragbrawl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) {
    // The message is copied before the clean-up calls, which may replace or clear SDL's error
    // text.
    const std::string why = SDL_GetError();
    SDL_Quit();
    throw ViewerError("cannot open a window: " + why);
  }
  glContext_ = SDL_GL_CreateContext(window_);
  if (!glContext_) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw ViewerError("cannot get an OpenGL 3.3 core context: " + why);
  }
  SDL_GL_MakeCurrent(window_, glContext_);
  // A timed run draws as fast as it can; a live one follows the display.
  SDL_GL_SetSwapInterval(options_.vsync && options_.seconds <= 0 ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file left behind
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, glContext_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // Its constructor compiles shaders and fills buffers, so it can only be made once the context is
  // current.
  renderer_ = std::make_unique<Renderer>();

  // On a high-DPI display the drawable can have more pixels than the size asked for, so the real
  // size is read back.
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  input_.SetWindow(width_, height_);
  if (!options_.replay.empty()) {
    try {
      // Loaded once and kept, so that restarts and backward seeks can build a new ReplaySession
      // without reading the file again.
      recording_ = LoadRecording(options_.replay);
    } catch (const RecordingError& e) {
      throw FightSetupError(e.what());
    }
  } else {
    // The game sees the window's size (camera framing, bar placement); a replay
    // keeps the recorded one.
    Screen::Set(width_, height_, Screen::dpi());
  }
  Restart();
  // Taken after the session is built, so its loading time does not count towards the first frame.
  lastTicks_ = SDL_GetPerformanceCounter();
  if (options_.debugDrawing) debug_ = {true, true, true, true, true};
}

Viewer::~Viewer() {
  if (gestureChecker_ && session_) {
    // The checker belongs to the scene; it is still alive while the session is.
    static_cast<Nubbly::ContinuousJoystickGestureChecker*>(gestureChecker_)->OnGestureDetected.Remove(gestureHandle_);
  }
  // The recorder goes before the live session it was built on, and the GL objects freed here go
  // before the context is deleted.
  recorder_.reset();
  replay_.reset();
  liveSession_.reset();
  g_target.Release();
  renderer_.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(glContext_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

// Used for the first start, the restart key and backward seeks. It replaces the engine and its
// scene, so pointers or references into the old session must not be used afterwards.
void Viewer::Restart() {
  // The checker belongs to the scene about to be destroyed, so the pointer is dropped first.
  gestureChecker_ = nullptr;
  recorder_.reset();
  replay_.reset();
  liveSession_.reset();
  if (!options_.replay.empty()) {
    // The recording drives the game; the window only watches.
    replay_ = std::make_unique<ReplaySession>(recording_);
    session_ = &replay_->session();
    replayClock_ = 0;
  } else {
    liveSession_ = std::make_unique<FightSession>(options_.fight);
    session_ = liveSession_.get();
    // The window's driver sits in front of the session's own (bot or script), so
    // the player can still press the game's buttons; with no driver of its own,
    // the mouse and keys are the player.
    input_.SetInner(session_->engine().inputDriver());
    // The session's own driver was handed to SetInner before this call; in the other order input_
    // would be given itself as the inner driver.
    session_->engine().SetInputDriver(&input_);
    if (!options_.record.empty()) {
      try {
        // An input of "idle" is recorded as "window", because the window's keys and mouse then do
        // the playing.
        recorder_ = std::make_unique<RecordingWriter>(
            options_.record, *session_, options_.fight.input == "idle" ? std::string("window") : options_.fight.input);
      } catch (const RecordingError& e) {
        throw FightSetupError(e.what());
      }
    }
  }
  history_.clear();
  contacts_.clear();
  // Starts from the new engine's count, so AfterGameFrame does not take the first load for a
  // reload and subscribe twice.
  levelLoadsSeen_ = session_->engine().levelLoadCount();
  SubscribeGestures();
  // The orbit centre used when no fighter tagged Player has a pelvis.
  Vector3 target(0, 1, 2);
  for (const auto& f : session_->fighters())
    if (GameObject* pelvis = PartOf(f.body, RagdollCharacter::kPelvis); pelvis && f.stats.tag == "Player")
      target = pelvis->transform().position();
  orbit_.target = target;
}

// Run after each restart and each level reload, since both bring new scene objects. A scene
// without a checker leaves gestureChecker_ null, and the destructor then has nothing to remove.
// Detections are stamped with game time, not wall time.
void Viewer::SubscribeGestures() {
  auto* checker = session_->engine().scene().FindObjectOfType<Nubbly::ContinuousJoystickGestureChecker>();
  gestureChecker_ = checker;
  if (!checker) return;
  gestureHandle_ = checker->OnGestureDetected.Add([this](const Nubbly::JoystickGestureDefinition& g) {
    hud_.OnGestureDetected(g.gestureName, g.gestureTexture, session_->engine().clock().time);
  });
}

// ImGui sees each event first; its WantCapture flags then decide whether keys and presses go on to
// the viewer and the game.
void Viewer::HandleEvent(const SDL_Event& e) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.SetFocus(false);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input_.SetFocus(true);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (io.WantCaptureKeyboard) break;
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Keycode k = e.key.keysym.sym;
      // The viewer's own keys sit on keys the game does not use.
      if (down && !e.key.repeat) {
        if (k == SDLK_ESCAPE) quit_ = true;
        if (k == SDLK_F1) showPanels = !showPanels;
        // The collider flag leads for all five: if it is off while others are on, the key switches
        // everything on.
        if (k == SDLK_F2) debug_.colliders = debug_.joints = debug_.centerOfMass = debug_.contacts = debug_.velocities =
            !debug_.colliders;
        if (k == SDLK_F3) freeLook = !freeLook;
        // Only a request: Frame restarts after the event loop, so the session is not replaced
        // while events are still being handled.
        if (k == SDLK_F5) restartRequested_ = true;
        if (k == SDLK_F6 || k == SDLK_PAUSE) paused = !paused;
        if (k == SDLK_F7) stepOnce_ = true;
        if (replay_ && k == SDLK_SPACE) replayPlaying_ = !replayPlaying_;
        if (k == SDLK_F8) timeScale = timeScale < 1.0f ? 1.0f : 0.25f;
      }
      // Keys the viewer has acted on are passed to the input driver as well, and so are key
      // repeats.
      const KeyCode code = KeyFromSdl(k);
      if (down) input_.KeyDown(code);
      else input_.KeyUp(code);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        // A press on one of the game's buttons is the game's, through the engine's pointer input.
        if (GameObject* o = hud_.TargetAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) {
          input_.PressObject(o);
          break;
        }
        // A press on a panel is the panel's; anywhere else it may start the stick.
        if (io.WantCaptureMouse && !input_.stick().InArea(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
          break;
        input_.stick().Press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        input_.PointerButton(true);
      }
      break;
    // Does not ask whether ImGui wants the mouse, so a stick drag that ends over a panel is still
    // released.
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        input_.stick().Release();
        input_.PointerButton(false);
      }
      break;
    case SDL_MOUSEMOTION: {
      // The right button turns the orbit camera in free look; otherwise the drag is passed to the
      // game's input below.
      const bool orbiting = (e.motion.state & SDL_BUTTON_RMASK) != 0;
      if (orbiting && freeLook) {
        // 0.3 degrees per unit of mouse travel, so 100 units turn the view by 30. The pitch limit
        // of 85 stops the camera short of straight overhead.
        orbit_.yaw += static_cast<float>(e.motion.xrel) * 0.3f;
        orbit_.pitch = std::clamp(orbit_.pitch + static_cast<float>(e.motion.yrel) * 0.3f, -5.0f, 85.0f);
      }
      input_.PointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                         static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel), orbiting && !freeLook);
      break;
    }
    case SDL_MOUSEWHEEL:
      // Zooming is by factor, so it feels alike near and far: one notch in takes distance 9 to
      // 8.1.
      if (freeLook && !io.WantCaptureMouse)
        orbit_.distance = std::clamp(orbit_.distance * (e.wheel.y > 0 ? 0.9f : 1.1f), 2.0f, 60.0f);
      break;
    default: break;
  }
}

float Viewer::NextGameFrameSeconds() {
  const uint64_t now = SDL_GetPerformanceCounter();
  const double wall = static_cast<double>(now - lastTicks_) / static_cast<double>(SDL_GetPerformanceFrequency());
  // Moved on before the early returns below, so time spent paused or stepping is not added to a
  // later frame.
  lastTicks_ = now;
  if (stepOnce_ && paused) return session_->engine().clock().fixedDeltaTime;  // exactly one physics step
  // Timed runs keep to whole 1/60 s frames (scaled for slow motion) so they repeat exactly.
  if (options_.seconds > 0) return kTimedFrame * timeScale;
  // A stalled frame (window dragged, debugger) runs at most a tenth of a second.
  return static_cast<float>(std::min(wall, 0.1)) * timeScale;
}

// Returns false once the window should close or a timed run has reached its length; that closing
// frame is still drawn.
bool Viewer::Frame() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  if (restartRequested_) {
    restartRequested_ = false;
    Restart();
  }
  // Made after a possible restart, so that it refers to the new engine.
  Engine::CurrentScope scope(session_->engine());
  const float dt = NextGameFrameSeconds();
  bool timedOut = false;
  if (replay_) {
    ReplayFrames(dt);
  } else if ((!paused || stepOnce_) && !session_->finished() && dt > 0) {
    session_->Step(dt);
    if (recorder_) recorder_->EndFrame(dt);
    AfterGameFrame(dt);
  }
  // Cleared before Draw, because the step buttons drawn there set it again for the next frame.
  stepOnce_ = false;
  // The small margin lets a clock whose added-up frames round to just under the limit count as
  // having reached it.
  if (options_.seconds > 0 && session_->engine().clock().time >= options_.seconds - 1e-9) timedOut = true;
  // Set before Draw, so the closing frame is the one read back.
  if (timedOut) keepPictures_ = true;
  Draw();
  return !quit_ && !timedOut;
}

// Call once after each step that really advanced the game, with that engine current; Frame,
// ReplayFrames and SeekTo all do so.
void Viewer::AfterGameFrame(float dt) {
  {
    if (onGameFrame) onGameFrame(dt);
    const double now = session_->engine().clock().time;
    if (auto* ps = session_->engine().scene().FindSystem<PhysicsSystem>())
      for (const auto& c : ps->world().contactEvents()) contacts_.push_back({c.point, c.normal, now});
    // Contacts are appended in time order, so checking the front is enough: at 12.0 s those from
    // before 11.5 s go. One stamped later than now means the clock has gone back, and it is
    // dropped too.
    while (!contacts_.empty() && (contacts_.front().time < now - 0.5 || contacts_.front().time > now))
      contacts_.pop_front();
    if (session_->engine().levelLoadCount() != levelLoadsSeen_) {
      // A reload made new objects: the old checker is gone with its listeners.
      levelLoadsSeen_ = session_->engine().levelLoadCount();
      SubscribeGestures();
    }
    // A change in the number of fighters restarts every trace, since entries are matched to
    // fighters by position.
    if (history_.size() != session_->fighters().size()) history_.assign(session_->fighters().size(), {});
    for (size_t i = 0; i < history_.size(); ++i) {
      const auto& f = session_->fighters()[i];
      auto& h = history_[i];
      h.name = f.stats.name;
      h.health.push_back(f.stats.health);
      GameObject* pelvis = PartOf(f.body, RagdollCharacter::kPelvis);
      // A missing pelvis is recorded as 0, which keeps both traces the same length.
      h.pelvisHeight.push_back(pelvis ? pelvis->transform().position().y : 0.0f);
      // Ten seconds at 60 frames per second.
      if (h.health.size() > 600) h.health.erase(h.health.begin());
      if (h.pelvisHeight.size() > 600) h.pelvisHeight.erase(h.pelvisHeight.begin());
    }
  }
}

size_t Viewer::replayFrame() const { return replay_ ? replay_->frame() : 0; }

// Recorded frames are stepped whole, each with its own length. wallSeconds, already scaled by the
// caller, only decides how many are due; the rest stays in replayClock_ for the next call.
void Viewer::ReplayFrames(float wallSeconds) {
  if (stepOnce_) {
    // A single step also stops playback, so the picture stays on the frame reached.
    replayPlaying_ = false;
    if (replay_->frame() >= recording_.frames.size()) return;
    const float dt = recording_.frames[replay_->frame()].seconds;
    const size_t before = replay_->frame();
    replay_->Step();
    if (replay_->frame() != before) AfterGameFrame(dt);
    return;
  }
  if (!replayPlaying_ || paused) return;
  // Recorded frames run at the pace they were played (scaled by the time
  // scale), at most eight per display frame.
  replayClock_ += wallSeconds;
  // With 1/60 s frames and about 1/30 s added per call, two are due each time. If more than eight
  // are due, the remainder is caught up in later calls.
  for (int n = 0; n < 8 && replay_->frame() < recording_.frames.size(); ++n) {
    const float dt = recording_.frames[replay_->frame()].seconds;
    if (replayClock_ < dt) break;
    replayClock_ -= dt;
    const size_t before = replay_->frame();
    replay_->Step();
    if (replay_->frame() == before) break;  // the fight ended before the recording did
    AfterGameFrame(dt);
  }
  // Time left over at the end is dropped, so it cannot cause a burst of frames later.
  if (replay_->frame() >= recording_.frames.size()) replayClock_ = 0;
}

// A replay can only step forwards. Going from frame 300 to 200 rebuilds the session and steps 200
// frames from the start, so a backward seek costs as much as replaying up to there.
void Viewer::SeekTo(size_t frame) {
  if (!replay_) return;
  frame = std::min(frame, recording_.frames.size());
  if (frame < replay_->frame()) Restart();
  // Comes after the possible restart, so the stepping below runs with the new engine current.
  Engine::CurrentScope scope(session_->engine());
  while (replay_->frame() < frame) {
    const float dt = recording_.frames[replay_->frame()].seconds;
    const size_t before = replay_->frame();
    replay_->Step();
    // The frame number stands still once the fight is over; without this check the loop would not
    // end.
    if (replay_->frame() == before) break;
    AfterGameFrame(dt);
  }
  replayClock_ = 0;
}

void Viewer::DrawTimeline() {
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width_) * 0.5f, static_cast<float>(height_) - 10), ImGuiCond_Always,
                          ImVec2(0.5f, 1.0f));
  ImGui::SetNextWindowSize(ImVec2(std::min(720.0f, static_cast<float>(width_) - 20), 0), ImGuiCond_Always);
  ImGui::Begin("Replay", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  if (ImGui::Button(replayPlaying_ ? "pause" : "play")) replayPlaying_ = !replayPlaying_;
  ImGui::SameLine();
  // Takes effect in the next Frame, which hands it to ReplayFrames.
  if (ImGui::Button("step")) stepOnce_ = true;
  ImGui::SameLine();
  if (ImGui::Button("|<")) SeekTo(0);
  ImGui::SameLine();
  int frame = static_cast<int>(replay_->frame());
  ImGui::SetNextItemWidth(-1);
  // True only when the user has changed the value, so an untouched slider does not seek.
  if (ImGui::SliderInt("##timeline", &frame, 0, static_cast<int>(recording_.frames.size()), "frame %d"))
    SeekTo(static_cast<size_t>(frame));
  ImGui::Text("%s  game time %.2f s  frame %zu of %zu", recording_.source.c_str(), session_->engine().clock().time,
              replay_->frame(), recording_.frames.size());
  ImGui::End();
}

// A screenshot is written from picture_, which Draw fills while keepPictures_ is set; Frame sets
// that for the closing frame of a timed run.
int Viewer::Run() {
  while (Frame()) {
  }
  if (!options_.screenshot.empty() && !WritePng(options_.screenshot, width_, height_, picture_))
    throw ViewerError(options_.screenshot + ": cannot write the screenshot");
  return 0;
}

// Draws the present state without handling events or advancing the game. It makes the engine
// current itself, as Frame does before its own Draw.
void Viewer::DrawOnly() {
  Engine::CurrentScope scope(session_->engine());
  Draw();
}

// Solids, debug lines and the interface go into the off-screen target in that order; the result is
// then copied to the window. Needs the session's engine to be current.
void Viewer::Draw() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    // A recorded or replayed run keeps the screen it started with (the camera
    // rig's framing depends on it); the picture is drawn at the window's size.
    if (!recorder_ && !replay_) Screen::Set(width_, height_, Screen::dpi());
    input_.SetWindow(width_, height_);
  }
  g_target.Resize(width_, height_);
  const float aspect = height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f;
  Scene& scene = session_->engine().scene();
  Camera* cam = Camera::main();
  if (freeLook) {
    // The orbit keeps the fighters' middle in its centre.
    Vector3 sum(0);
    int n = 0;
    for (const auto& f : session_->fighters())
      if (GameObject* pelvis = PartOf(f.body, RagdollCharacter::kPelvis)) {
        sum += pelvis->transform().position();
        ++n;
      }
    // With no pelvis to follow, the last orbit centre is kept, which also avoids a division by
    // zero.
    if (n) orbit_.target = sum / static_cast<float>(n);
  }
  if (freeLook) view_ = orbit_.ToView(aspect);
  else if (cam) view_ = ViewOf(*cam, aspect);
  else view_ = orbit_.ToView(aspect);

  // Stays bound until the copy to the window, so the HUD and panels end up in screenshots too.
  glBindFramebuffer(GL_FRAMEBUFFER, g_target.fbo);
  renderer_->BeginFrame(width_, height_, kSky);
  renderer_->SetView(view_);
  // Gathered once and shared with DrawDebug, so the outlines match the solids in the picture.
  const std::vector<Solid> solids = CollectSolids(scene);
  renderer_->DrawSolids(solids);
  DrawDebug(*renderer_, solids);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // In free look the level's camera rig does not match the view, so the HUD is told to place the
  // bars from view_ instead.
  hud_.Draw(scene, view_, width_, height_, input_, !freeLook);
  if (showPanels) DrawPanels();
  if (replay_) DrawTimeline();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // Must run while the off-screen target is still bound for reading, before the window's
  // framebuffer is touched.
  if (keepPictures_) picture_ = renderer_->ReadPixels(width_, height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_target.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Source and destination have the same size, so pixels are copied one to one without filtering.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
}

// Adds every line to the renderer's list and flushes once at the end. The flush is depth tested,
// so solids hide the lines behind them.
void Viewer::DrawDebug(Renderer& r, const std::vector<Solid>& solids) {
  if (debug_.colliders)
    for (const Solid& s : solids) r.WireSolid(s, {0.05f, 0.05f, 0.05f, 1});
  Scene& scene = session_->engine().scene();
  if (debug_.joints) {
    for (GameObject* o : scene.objects()) {
      if (!o->activeInHierarchy()) continue;
      for (auto* j : o->GetComponents<ConfigurableJoint>()) {
        const Transform& t = o->transform();
        const Vector3 at = t.TransformPoint(j->anchor);
        const Vector3 x = glm::normalize(t.TransformDirection(j->axis));
        const Vector3 y = glm::normalize(t.TransformDirection(j->secondaryAxis));
        // Red shows the joint's main axis and green the secondary one, both from the anchor; the
        // longer yellow line is the drive target.
        r.Line(at, at + x * 0.15f, {1, 0.1f, 0.1f, 1});
        r.Line(at, at + y * 0.15f, {0.1f, 1, 0.1f, 1});
        // Where the drive's target turns the joint axis, seen from the body's current frame.
        const Quaternion target = SafeNormalize(j->targetRotation);
        r.Line(at, at + t.rotation() * (Inverse(target) * glm::normalize(j->axis)) * 0.22f, {1, 0.9f, 0.1f, 1});
      }
    }
  }
  for (const auto& f : session_->fighters()) {
    if (!f.body) continue;
    if (debug_.centerOfMass) {
      const Vector3 c = f.body->COM;
      float ground = c.y;
      // The ground height is estimated from the fighter's own solids: it starts at the centre of
      // mass and drops to the lowest bottom found. No ray is cast, so the mark follows the fighter
      // even in the air.
      for (const Solid& s : solids)
        if (s.fighter == f.object) ground = std::min(ground, s.position.y - std::max({s.halfExtents.y, s.radius}));
      const Color m{1, 0.2f, 1, 1};
      r.Line(c - Vector3(0.1f, 0, 0), c + Vector3(0.1f, 0, 0), m);
      r.Line(c - Vector3(0, 0.1f, 0), c + Vector3(0, 0.1f, 0), m);
      r.Line(c - Vector3(0, 0, 0.1f), c + Vector3(0, 0, 0.1f), m);
      r.Line(c, Vector3(c.x, ground, c.z), m);
      r.Line(Vector3(c.x - 0.15f, ground, c.z), Vector3(c.x + 0.15f, ground, c.z), m);
      r.Line(Vector3(c.x, ground, c.z - 0.15f), Vector3(c.x, ground, c.z + 0.15f), m);
    }
    if (debug_.velocities)
      for (GameObject* part : f.body->PlayerParts)
        if (part)
          if (auto* rb = part->GetComponent<Rigidbody>()) {
            const Vector3 p = part->transform().position();
            r.Line(p, p + rb->velocity() * 0.1f, {0.1f, 0.9f, 0.9f, 1});
          }
  }
  if (debug_.contacts)
    for (const RecentContact& c : contacts_) {
      r.Line(c.point, c.point + c.normal * 0.3f, {1, 1, 1, 1});
      r.Line(c.point - Vector3(0.05f, 0, 0), c.point + Vector3(0.05f, 0, 0), {1, 1, 1, 1});
      r.Line(c.point - Vector3(0, 0, 0.05f), c.point + Vector3(0, 0, 0.05f), {1, 1, 1, 1});
    }
  r.FlushLines(false);
}

// FirstUseEver applies position, size and folding only when a window first appears, so the user's
// changes last for the run. With no layout file, the next run starts from these values again.
void Viewer::DrawPanels() {
  const Engine::Clock& clock = session_->engine().clock();
  // Panels start folded to their title bars so the picture stays clear.
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width_) - 330, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(320, 0), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowCollapsed(!options_.openPanels, ImGuiCond_FirstUseEver);
  ImGui::Begin("Controls");
  ImGui::Text("game time %.2f s  frame %lld  %.0f fps", clock.time, clock.frameCount, ImGui::GetIO().Framerate);
  ImGui::Checkbox("pause (F6)", &paused);
  ImGui::SameLine();
  if (ImGui::Button("step (F7)")) {
    // Pausing first makes NextGameFrameSeconds return one fixed physics step instead of the time
    // that has passed.
    paused = true;
    stepOnce_ = true;
  }
  ImGui::SameLine();
  if (ImGui::Button("restart (F5)")) restartRequested_ = true;
  ImGui::SliderFloat("time scale", &timeScale, 0.05f, 2.0f, "%.2f");
  if (ImGui::Button("slow motion (F8)")) timeScale = timeScale < 1.0f ? 1.0f : 0.25f;
  ImGui::Checkbox("free-look camera (F3, right drag)", &freeLook);
  ImGui::Separator();
  ImGui::TextUnformatted("debug drawing (F2)");
  ImGui::Checkbox("collider outlines", &debug_.colliders);
  ImGui::Checkbox("joint frames and targets", &debug_.joints);
  ImGui::Checkbox("centre of mass and ground point", &debug_.centerOfMass);
  ImGui::Checkbox("contacts", &debug_.contacts);
  ImGui::Checkbox("velocities", &debug_.velocities);
  if (session_->finished()) ImGui::TextUnformatted("the fight is over");
  ImGui::End();

  for (size_t i = 0; i < session_->fighters().size(); ++i) {
    const auto& f = session_->fighters()[i];
    // Side by side along the top, between the key list and the controls, when
    // the window is wide enough; else stacked under the key list.
    const bool sideBySide = 310 + 310 * 2 <= width_ - 330;
    // From a width of 1260 on, panels form two columns: panel 1 sits at (620, 10) and panel 2
    // starts the next row at (310, 240). In a narrower window panel 2 goes to (10, 142).
    ImGui::SetNextWindowPos(sideBySide ? ImVec2(310 + 310.0f * static_cast<float>(i % 2), 10 + 230.0f * static_cast<float>(i / 2))
                                       : ImVec2(10, 90 + 26.0f * static_cast<float>(i)),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(!options_.openPanels, ImGuiCond_FirstUseEver);
    const std::string title = f.stats.name + " [" + f.stats.tag + "]";
    if (!ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_None) || !f.body) {
      // ImGui needs an End for each Begin, even when Begin returns false for a folded window.
      ImGui::End();
      continue;
    }
    const RagdollCharacter& rc = *f.body;
    ImGui::Text("health %.2f  hits landed %d, taken %d", f.stats.health, f.stats.hitsLanded, f.stats.hitsTaken);
    ImGui::Text("fall %d  falling %d  stunned %d", rc.Fall, rc.Falling, f.hits && f.hits->receiveHit);
    ImGui::Text("dead %d  ragdoll %d", f.hits && f.hits->dead, rc.isRagdoll);
    ImGui::Text("drives: balance %.0f  leg %.0f  core %.0f", rc.balanceStrength, rc.legStrength, rc.coreStrength);
    ImGui::Text("        limb %.0f  pelvis %.0f", rc.limbStrength, rc.pelvisStrength);
    std::vector<StateMachineComponent*> machines = f.object->GetComponents<StateMachineComponent>();
    // The health bar's state machines live on a separate object, so they are added to the
    // fighter's own list.
    if (f.hits && f.hits->healthBarFSM)
      for (auto* m : f.hits->healthBarFSM->GetComponents<StateMachineComponent>()) machines.push_back(m);
    for (auto* m : machines)
      ImGui::Text("machine %s: %s", m->machineName.empty() ? "(unnamed)" : m->machineName.c_str(),
                  m->ActiveStateName().c_str());
    // History is empty after a restart until the first game frame has run, so there may be no
    // entry for this fighter yet.
    if (i < history_.size()) {
      const auto& h = history_[i];
      if (!h.health.empty())
        ImGui::PlotLines("health", h.health.data(), static_cast<int>(h.health.size()), 0, nullptr, 0.0f, 1.0f,
                         ImVec2(0, 40));
      if (!h.pelvisHeight.empty())
        ImGui::PlotLines("pelvis y", h.pelvisHeight.data(), static_cast<int>(h.pelvisHeight.size()), 0, nullptr, 0.0f,
                         1.5f, ImVec2(0, 40));
    }
    ImGui::End();
  }
}

}  // namespace viewer
