#pragma once
// One fight of a balance run as a self-contained record: what was played (level,
// seed, remote values, swept point) and what happened (outcome, length, hits,
// special moves, lying time, knock-outs). Records are written one JSON object per
// line, so runs on many machines can be concatenated and summarised together.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct FightReport;

namespace balance {

// A fight ends won, drawn (both sides down together) or undecided (the game-time
// limit came first).
enum class Outcome { Win, Draw, Undecided };

struct RecordFighter {
  std::string name;
  std::string tag;
  int hitsLanded = 0;
  int hitsTaken = 0;
  double lyingSeconds = 0;
  int knockOuts = 0;
};

struct RecordHit {
  double t = 0;
  std::string attacker, target, part, striker;
};

struct RecordMove {
  double t = 0;
  std::string fighter, move;
};

// The swept key and value this fight belongs to; `point` orders the values as
// they were given.
struct SweepPoint {
  std::string key;
  std::string value;
  int point = 0;
};

struct FightRecord {
  std::string level;
  uint64_t seed = 0;
  std::map<std::string, std::optional<std::string>> settings;  // remote store when the fight began
  std::optional<SweepPoint> sweep;
  Outcome outcome = Outcome::Undecided;
  std::optional<std::string> winner;  // tag of the winning side
  double length = 0;       // game seconds until a side was all down, or the whole run when undecided
  double simSeconds = 0;   // game seconds run
  bool finite = true;
  double wallSeconds = 0;  // this fight's own wall time
  std::vector<RecordFighter> fighters;
  std::vector<RecordHit> hits;
  std::vector<RecordMove> specialMoves;
};

class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

FightRecord RecordFromReport(const FightReport& report);

// One line of JSON (no newline).
std::string RecordToJsonLine(const FightRecord& record);
// Throws RecordError with the reason; the caller adds file and line.
FightRecord RecordFromJsonLine(const std::string& line);

// Reads every record of a records file; errors name the file, line and reason.
std::vector<FightRecord> ReadRecordsFile(const std::string& path);

// The order summaries are computed in: swept point, level, seed. Sorting first
// makes a summary independent of the order fights finished or files were read.
bool RecordBefore(const FightRecord& a, const FightRecord& b);

}  // namespace balance
