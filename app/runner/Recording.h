#pragma once
// Recordings of runs: everything needed to run a fight again exactly. A
// recording holds the level document, the seed, the settings and ads files'
// text, the level number, the stop rules and the screen size, then every
// frame's length and the input of that frame (stick, held keys, axes, a press
// on a scene object, focus), each written only on the frames where it changes.
// The format is documented in docs/recording.md.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runner/FightRunner.h"

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one frame handed the game.
struct RecordedInput {
  Vector2 stick{0, 0};
  std::vector<std::string> keys;                // key names, in the order held
  std::vector<std::pair<std::string, float>> axes;  // named axes the driver set
  std::string press;                            // object path of a pointer press, empty: none
  bool focus = true;
  bool operator==(const RecordedInput&) const = default;
};

struct RecordedFrame {
  float seconds = 1.0f / 60.0f;  // the frame's length, as the run gave it
  RecordedInput input;
};

struct Recording {
  static constexpr int kVersion = 1;
  std::string level;  // the level's path, as the run named it
  Json levelDocument;
  uint64_t seed = 1;
  std::optional<std::string> settingsText;  // the settings file's text, when the run had one
  std::optional<std::string> adsText;       // the ads file's text
  int levelNumber = 1;
  double maxSeconds = 120;
  double afterDeathSeconds = 2;
  int screenWidth = 1080, screenHeight = 1920;
  float screenDpi = 320;
  std::string source;  // who played: "bot", "idle", an input file, "window"
  std::vector<RecordedFrame> frames;
};

// Reads a recording; errors name the file, the line and the reason.
Recording LoadRecording(const std::string& path);

// Writes a recording while a session runs: it sits in front of the session's
// input driver and writes each frame's line once the frame has run.
class RecordingWriter : public InputDriver {
 public:
  // Writes the header at once; throws RecordingError when the file cannot be
  // written or the run's files cannot be read.
  RecordingWriter(const std::string& path, FightSession& session, const std::string& source);
  ~RecordingWriter() override;

  void Poll(InputFrame& next, double time, long long frame) override;
  // After each FightSession::Step: writes the frame that ran (if one did).
  void EndFrame(float seconds);
  long long framesWritten() const { return written_; }

 private:
  FightSession& session_;
  InputDriver* inner_ = nullptr;
  std::ofstream out_;
  std::string path_;
  bool pending_ = false;
  RecordedInput current_;
  RecordedInput last_;
  bool first_ = true;
  long long written_ = 0;
};

// Feeds a recording's input back, frame by frame.
class ReplayInput : public InputDriver {
 public:
  ReplayInput(const Recording& recording, Engine& engine) : recording_(recording), engine_(engine) {}
  void Poll(InputFrame& next, double time, long long frame) override;
  size_t next() const { return next_; }

 private:
  const Recording& recording_;
  Engine& engine_;
  size_t next_ = 0;
};

// A session set up as the recorded run was (level, seed, files, screen), its
// input the recording's. Throws FightSetupError.
class ReplaySession {
 public:
  // `outputs`, when given, adds its trace, poses and analytics files to the run.
  explicit ReplaySession(const Recording& recording, const FightOptions* outputs = nullptr);
  ~ReplaySession();
  FightSession& session() { return *session_; }
  // Runs the next recorded frame; false when the recording or the fight is over.
  bool Step();
  size_t frame() const { return input_->next(); }
  // Runs the whole recording and reports the run.
  FightReport Run();

 private:
  const Recording& recording_;
  std::vector<std::string> scratch_;  // temporary copies of the recorded files
  std::unique_ptr<FightSession> session_;
  std::unique_ptr<ReplayInput> input_;
};
