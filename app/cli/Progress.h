#pragma once
// Progress of a long run on stderr, for a person watching a terminal.
//
//   cli::Progress progress("fight");
//   while (session.Step()) progress.Update(t / maxSeconds, "12.0 of 120 s of game time");
//   progress.Done();
//
// Nothing is shown when stderr is not a terminal (pipes, files, tests), nor
// during the first second of wall time, so short runs stay silent. The line is
// redrawn at most ten times a second and erased at the end, so what the
// command prints afterwards starts on a clean line.
#include <chrono>
#include <string>
#include <string_view>

namespace cli {

class Progress {
 public:
  explicit Progress(std::string label);
  // As above, but `enabled` decides instead of the terminal test (for tests).
  Progress(std::string label, bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `fraction` of the work done, 0..1; `detail` says what it is. Called every
  // frame of a run, so it copies nothing (a char buffer or a string both do).
  void Update(double fraction, std::string_view detail);
  // Erases the line (also done on destruction).
  void Done();

  // What the line would show now ("fight:  45% 54.0 of 120 s of game time").
  static std::string Line(std::string_view label, double fraction, std::string_view detail);

 private:
  std::string label_;
  bool enabled_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace cli
