#pragma once
// What many fights add up to: wins per side with 95 % intervals, draws, fight
// lengths, hits by part and striker, special moves, lying time, knock-outs and
// the runs that went non-finite. A summary depends only on the set of records,
// never on the order they came in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/balance/FightRecord.h"

namespace balance {

// Wilson score interval for `successes` of `trials` at z = 1.96 (95 %).
// Unlike the normal approximation it stays inside [0, 1] and is sensible at 0
// or `trials` successes and for small samples. No trials: [0, 1].
std::pair<double, double> Wilson95(int64_t successes, int64_t trials);

// Linear interpolation between order statistics (quantile q of sorted values).
double Quantile(const std::vector<double>& sorted, double q);

struct SideSummary {
  int64_t wins = 0;
  double winRate = 0;
  std::pair<double, double> ci95{0, 1};
  int64_t hitsLanded = 0;
  double lyingSeconds = 0;  // mean per fight
  int64_t knockOuts = 0;
};

struct Summary {
  int64_t fights = 0;
  int64_t noWinner = 0;  // undecided: the time limit came before a side was down
  int64_t draws = 0;     // both sides down at once
  std::map<std::string, SideSummary> sides;  // by fighter name
  double lengthMean = 0, lengthMedian = 0, lengthP90 = 0;
  std::map<std::string, int64_t> hitsByPart;
  std::map<std::string, int64_t> hitsByStriker;
  std::map<std::string, int64_t> specialMoves;
  std::vector<uint64_t> nonFinite;  // seeds
  double wallSeconds = 0;
  double fightsPerSecond = 0;
};

// `wallSeconds` is the time the fights took; a negative value means "unknown"
// and uses the sum of the fights' own wall times instead (what one core would
// have needed), as for merged record files.
Summary Summarize(std::vector<FightRecord> records, double wallSeconds);

struct SweepSummary {
  std::string key;
  std::vector<std::pair<std::string, Summary>> points;  // value, summary, in sweep order
};

struct BalanceResult {
  Summary whole;                     // every fight of the run
  std::optional<SweepSummary> sweep;
};

// Groups records by swept point (when they carry one) and summarises each and
// the whole. Throws RecordError when records of different sweeps are mixed or
// a fight appears twice.
BalanceResult SummarizeRun(std::vector<FightRecord> records, double wallSeconds,
                           const std::vector<double>& pointWallSeconds = {});

std::string SummaryJson(const BalanceResult& result);
std::string SummaryText(const BalanceResult& result);
// One row per swept point (or one row without a sweep), sides as columns.
std::string SummaryCsv(const BalanceResult& result);

}  // namespace balance
