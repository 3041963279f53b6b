#pragma once
// Runs many bot fights side by side, one engine per fight, and hands back their
// records in job order, so a result never depends on how many workers ran or in
// which order the fights finished.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/balance/FightRecord.h"

namespace balance {

struct FightJob {
  std::string level;  // level file; empty = the default arena
  uint64_t seed = 1;
  double maxSeconds = 120.0;
  std::string settingsFile;  // remote settings document, empty = none
  // Put into the remote store on top of the settings document, in order.
  std::vector<std::pair<std::string, std::string>> settingValues;
  std::optional<SweepPoint> sweep;
};

// A fight that could not be set up (bad level, settings file), crashed or
// misbehaved; the message names the fight's seed.
class FarmError : public std::runtime_error {
 public:
  FarmError(const std::string& message, bool badInput) : std::runtime_error(message), badInput_(badInput) {}
  // True when a file of the run was at fault rather than a fight.
  bool badInput() const { return badInput_; }

 private:
  bool badInput_;
};

// Runs one bot fight in this thread, on a fresh remote store. Throws
// FightSetupError for bad files.
FightRecord RunFightJob(const FightJob& job);

enum class FarmMode {
  // Worker threads in this process, one engine each.
  Threads,
  // One child process per fight: nothing of one fight's process-wide state can
  // reach another, and a crash is reported with the fight's seed.
  Processes,
};

// The mode a run uses unless told otherwise: threads where engines keep all of
// their state to themselves, child processes where they still share some.
FarmMode DefaultFarmMode();

// Called from the calling thread after each finished fight.
using FarmProgress = std::function<void(size_t done, size_t total)>;

// Runs every job with at most `workers` fights at a time. Throws FarmError on
// the first failing fight (the others still running are stopped).
std::vector<FightRecord> RunFarm(const std::vector<FightJob>& jobs, int workers, FarmMode mode,
                                 const FarmProgress& progress = {});

}  // namespace balance
