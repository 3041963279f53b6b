#pragma once
// Runs a level headless: loads it, drives input, steps fixed-length frames,
// watches the fighters and reports what happened. Used by `ragbrawl fight`,
// the campaign, the tests and the benchmarks.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"

#include "combat/Hand.h"

class RagdollCharacter;
class HitController;

// Bad options or files: the message names the file or flag and the reason.
class FightSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FightOptions {
  std::string level;          // level file; empty = the default arena
  // When not null, the level's document itself (a replay carries it); `level`
  // then only names it in reports and errors.
  Json levelDocument;
  uint64_t seed = 1;
  double maxSeconds = 120.0;  // game seconds
  std::string input = "idle"; // "idle", "bot" or a CSV file
  std::string trace;          // CSV trace file, empty = none
  std::string poses;          // full-pose trace (JSON lines), empty = none
  std::string settings;       // remote settings document, empty = none
  // Values put into the remote store on top of `settings`, in order, as one more
  // settings document would (a later key overwrites an earlier one).
  std::vector<std::pair<std::string, std::string>> settingValues;
  std::string ads;            // simulated ad network settings, empty = defaults
  std::string analytics;      // JSON-lines analytics output, empty = none
  int levelNumber = 1;       // level number the game services start from
  float frameSeconds = 1.0f / 60.0f;
  double afterDeathSeconds = 2.0;  // keep running this long once a side is all dead
};

struct FighterStats {
  std::string name;
  std::string tag;
  float health = 1.0f;
  bool dead = false;
  int hitsLanded = 0;
  int hitsTaken = 0;
  double lyingSeconds = 0;
  int knockOuts = 0;  // times the fighter went down (a revived fighter can go down again)
};

// One landed hit as the fight saw it (names of the fighters and body parts).
struct HitEntry {
  double t = 0;
  std::string attacker, target, part, striker;
  float health = 1.0f;  // target's health after the hit
};

struct SpecialMoveEntry {
  double t = 0;
  std::string fighter, move;  // move: the fighter operation, deneme1 .. deneme7
};

struct FightReport {
  std::string level;
  uint64_t seed = 1;
  double simSeconds = 0;
  long long frames = 0;
  long long fixedSteps = 0;
  std::optional<std::string> winner;  // tag of the winning side
  bool draw = false;                  // both sides went down in the same frame: no winner
  double decidedSeconds = -1;         // game time when a side was all down; -1: never
  std::vector<FighterStats> fighters;
  bool finite = true;
  double wallSeconds = 0;
  std::vector<std::string> timeline;  // readable lines, in order
  std::vector<HitEntry> hits;         // landed hits, in order
  std::vector<SpecialMoveEntry> specialMoves;  // special moves started, in order
};

// Default level, resolved under the asset folder.
std::string DefaultLevelPath();
// Registers every component type of the game (idempotent).
void RegisterGameTypes();

class FightSession {
 public:
  // Loads the level and settings and prepares input and trace; throws FightSetupError.
  explicit FightSession(const FightOptions& options);
  ~FightSession();

  Engine& engine() { return *engine_; }
  // One rendered frame plus bookkeeping; false once the fight is over.
  bool Step() { return Step(options_.frameSeconds); }
  // A frame of the given length (the window runs frames at the display rate).
  bool Step(float frameSeconds);
  const FightOptions& options() const { return options_; }
  bool finished() const { return finished_; }
  FightReport Run();
  FightReport Report() const;

  // Fighters of the level, in creation order.
  // A fighter destroyed during the fight reads as none here and counts as down.
  struct Fighter {
    Handle<GameObject> object;
    Handle<RagdollCharacter> body;
    Handle<HitController> hits;
    FighterStats stats;
    bool wasDead = false;
    bool gone = false;
  };
  const std::vector<Fighter>& fighters() const { return fighters_; }
  static float HealthOf(const HitController* h);
  static bool IsPlayerSide(const std::string& tag) { return tag == "Player"; }
  static bool IsEnemySide(const std::string& tag) { return tag == "Enemy" || tag == "Boss"; }

 private:
  void FindFighters();
  void Observe();
  void WriteTrace();
  void StartPoseTrace();
  void WritePoses();
  void Note(const std::string& line);
  void OnHit(const LandedHit& hit);
  void Finish();

  FightOptions options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<InputDriver> driver_;
  std::vector<Fighter> fighters_;
  std::ofstream trace_;
  std::ofstream posesFile_;
  std::unique_ptr<class PoseTraceWriter> poses_;
  bool finite_ = true;
  bool finished_ = false;
  double sideDeadAt_ = -1;
  bool sideWasOut_ = false;  // a side was all down in the last frame
  double watchUntil_ = 0;    // the run ends here once a side has been down
  std::optional<std::string> winner_;
  bool draw_ = false;
  std::vector<std::string> timeline_;
  std::vector<HitEntry> hits_;
  std::vector<SpecialMoveEntry> specialMoves_;
  std::chrono::steady_clock::time_point wallStart_;
  double wallSeconds_ = 0;
  int levelLoadsSeen_ = 0;
  Hand::HitObserver previousObserver_;
  std::function<void(RagdollCharacter&, const char*)> previousMoveObserver_;
};

namespace services { struct ServiceOptions; }
// Sets up the game services from the run's files (services::ConfigureServices).
// A file that stops the run throws FightSetupError with its one message (the
// log line saying the same is not shown twice); the warnings of a faulty but
// usable document are logged as usual and the run goes on.
void ConfigureServicesForRun(const services::ServiceOptions& options);

// Why the loaded scene cannot hold a fight, or empty when it can: a fight needs a
// fighter (a RagdollCharacter with a HitController, so it can be beaten) on the
// player's side (tag Player) and one on the enemy's (tag Enemy or Boss).
std::string WhyNoFight(Scene& scene);

std::string FightReportJson(const FightReport& r);
std::string FightReportText(const FightReport& r);
