/*
 * Condenses fight records into win rates, lengths and counts, and prints the result as JSON, text
 * or CSV. SummarizeRun sorts the records, refuses duplicates and mixed sweeps, and calls Summarize
 * once per sweep point and once for the whole run. Summarize does the arithmetic, with Wilson95
 * and Quantile as helpers. The three writers take the finished BalanceResult and compute no
 * statistics of their own, so they differ in layout and rounding alone.
 */
#include "app/balance/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

namespace balance {

using Json = nlohmann::ordered_json;

// The Wilson score interval at 95 %. Unlike the plain normal interval it keeps a useful width at
// the extremes: 5 wins of 10 give about 0.237 to 0.763, and 10 of 10 about 0.722 to 1. Without
// trials nothing is known, so the answer is 0 to 1. Successes must lie between 0 and trials.
std::pair<double, double> Wilson95(int64_t successes, int64_t trials) {
  if (trials <= 0) return {0.0, 1.0};
  const double z = 1.959963984540054;
  const double n = static_cast<double>(trials);
  const double p = static_cast<double>(successes) / n;
  const double z2 = z * z;
  const double denom = 1.0 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denom;
  const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denom;
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Interpolates between the two nearest values; the input must be in ascending order and q between
// 0 and 1. For 10, 20, 30, 40 and q 0.9 the position is 2.7, which gives 30 + 0.7 * 10 = 37.
double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double pos = q * static_cast<double>(sorted.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

Summary Summarize(std::vector<FightRecord> records, double wallSeconds) {
  // Floating-point sums depend on the order of adding, so a fixed order gives the same digits
  // however the records arrived.
  std::sort(records.begin(), records.end(), RecordBefore);
  Summary s;
  s.fights = static_cast<int64_t>(records.size());
  std::map<std::string, int64_t> trials;  // fights each fighter took part in
  std::map<std::string, double> lyingTotal;
  std::vector<double> lengths;
  double fightWall = 0;
  for (const auto& r : records) {
    if (r.outcome == Outcome::Draw) s.draws++;
    if (r.outcome == Outcome::Undecided) s.noWinner++;
    lengths.push_back(r.length);
    fightWall += r.wallSeconds;
    if (!r.finite) s.nonFinite.push_back(r.seed);
    std::set<std::string> seen;  // a name twice in one fight counts once
    for (const auto& f : r.fighters) {
      SideSummary& side = s.sides[f.name];
      // Two fighters of the same name with 3 and 4 hits landed count as one fight for that name,
      // but add up to 7 hits.
      if (seen.insert(f.name).second) {
        trials[f.name]++;
        // Sides are keyed by fighter name while the winner is a tag, so the match goes through the
        // fighter's tag.
        if (r.outcome == Outcome::Win && r.winner && *r.winner == f.tag) side.wins++;
      }
      side.hitsLanded += f.hitsLanded;
      side.knockOuts += f.knockOuts;
      lyingTotal[f.name] += f.lyingSeconds;
    }
    for (const auto& h : r.hits) {
      s.hitsByPart[h.part.empty() ? "(unknown)" : h.part]++;
      s.hitsByStriker[h.striker.empty() ? "(unknown)" : h.striker]++;
    }
    for (const auto& m : r.specialMoves) s.specialMoves[m.move]++;
  }
  // Each name got its trial count together with its side entry, so the lookup finds it. Lying time
  // becomes a mean per fight, while hits and knock-outs stay totals.
  for (auto& [name, side] : s.sides) {
    const int64_t n = trials[name];
    side.winRate = n > 0 ? static_cast<double>(side.wins) / static_cast<double>(n) : 0.0;
    side.ci95 = Wilson95(side.wins, n);
    side.lyingSeconds = n > 0 ? lyingTotal[name] / static_cast<double>(n) : 0.0;
  }
  std::sort(lengths.begin(), lengths.end());
  if (!lengths.empty()) {
    double sum = 0;
    for (double l : lengths) sum += l;
    s.lengthMean = sum / static_cast<double>(lengths.size());
    s.lengthMedian = Quantile(lengths, 0.5);
    s.lengthP90 = Quantile(lengths, 0.9);
  }
  // A negative argument means the elapsed time is not known, and the fights' own times are added
  // up instead. For fights run side by side that sum is larger than the time that passed: four of
  // 2 s each count as 8 s.
  s.wallSeconds = wallSeconds >= 0 ? wallSeconds : fightWall;
  s.fightsPerSecond = s.wallSeconds > 0 ? static_cast<double>(s.fights) / s.wallSeconds : 0.0;
  return s;
}

BalanceResult SummarizeRun(std::vector<FightRecord> records, double wallSeconds,
                           const std::vector<double>& pointWallSeconds) {
  std::sort(records.begin(), records.end(), RecordBefore);
  // After sorting, equal keys are neighbours, so "not before" here means the same point, level and
  // seed. Counting such a fight twice would make the intervals look narrower than the data allow.
  for (size_t i = 1; i < records.size(); ++i) {
    const FightRecord& a = records[i - 1];
    const FightRecord& b = records[i];
    if (!RecordBefore(a, b)) {
      std::string where = "seed " + std::to_string(b.seed) + " of " + b.level;
      if (b.sweep) where += " at " + b.sweep->key + "=" + b.sweep->value;
      throw RecordError(where + " appears more than once");
    }
  }
  BalanceResult result;
  const bool anySweep = std::any_of(records.begin(), records.end(), [](const FightRecord& r) { return r.sweep.has_value(); });
  if (anySweep) {
    SweepSummary sweep;
    // Keyed by point number, so the groups come out in the order the values were given and not in
    // the order of their text.
    std::map<int, std::vector<FightRecord>> byPoint;
    std::map<int, std::string> values;
    for (const auto& r : records) {
      // One record with a sweep is enough to require it of all the others, along with the same
      // key.
      if (!r.sweep) throw RecordError("records with and without a sweep cannot be summarised together");
      if (sweep.key.empty()) sweep.key = r.sweep->key;
      if (r.sweep->key != sweep.key)
        throw RecordError("records of two sweeps cannot be summarised together ('" + sweep.key + "' and '" +
                          r.sweep->key + "')");
      // emplace keeps the first value seen for a point; a later record with another value for that
      // point is an error.
      auto [it, fresh] = values.emplace(r.sweep->point, r.sweep->value);
      if (!fresh && it->second != r.sweep->value)
        throw RecordError("sweep point " + std::to_string(r.sweep->point) + " has two values ('" + it->second +
                          "' and '" + r.sweep->value + "')");
      byPoint[r.sweep->point].push_back(r);
    }
    for (auto& [point, group] : byPoint) {
      const size_t p = static_cast<size_t>(point);
      // A point beyond the end of the list gets -1, which makes Summarize fall back to the fights'
      // own times.
      const double wall = p < pointWallSeconds.size() ? pointWallSeconds[p] : -1.0;
      sweep.points.emplace_back(values[point], Summarize(std::move(group), wall));
    }
    result.sweep = std::move(sweep);
  }
  // Comes last because it moves the records away; the groups above hold copies.
  result.whole = Summarize(std::move(records), wallSeconds);
  return result;
}

namespace {

// Scale 1e6 keeps six decimals, so 0.123456789 becomes 0.123457. NaN and infinity become 0, since
// the library would write them as null.
double Round(double v, double scale) { return std::isfinite(v) ? std::round(v * scale) / scale : 0.0; }

Json CountsJson(const std::map<std::string, int64_t>& counts) {
  Json j = Json::object();
  for (const auto& [k, v] : counts) j[k] = v;
  return j;
}

Json SummaryObject(const Summary& s) {
  Json j;
  j["fights"] = s.fights;
  j["no_winner"] = s.noWinner;
  j["draws"] = s.draws;
  // In these nested braces a list of pairs that each start with a string becomes an object,
  // whereas the two numbers under "ci95" become an array.
  Json sides = Json::object();
  for (const auto& [name, side] : s.sides)
    sides[name] = {{"wins", side.wins},
                   {"win_rate", Round(side.winRate, 1e6)},
                   {"ci95", {Round(side.ci95.first, 1e6), Round(side.ci95.second, 1e6)}},
                   {"hits_landed", side.hitsLanded}};
  j["sides"] = std::move(sides);
  j["length"] = {{"mean", Round(s.lengthMean, 1e6)}, {"median", Round(s.lengthMedian, 1e6)}, {"p90", Round(s.lengthP90, 1e6)}};
  j["hits_by_part"] = CountsJson(s.hitsByPart);
  j["hits_by_striker"] = CountsJson(s.hitsByStriker);
  j["special_moves"] = CountsJson(s.specialMoves);
  Json lying = Json::object();
  for (const auto& [name, side] : s.sides) lying[name] = Round(side.lyingSeconds, 1e6);
  j["lying_seconds"] = std::move(lying);
  Json knockOuts = Json::object();
  for (const auto& [name, side] : s.sides) knockOuts[name] = side.knockOuts;
  j["knock_outs"] = std::move(knockOuts);
  j["non_finite"] = s.nonFinite;
  j["wall_seconds"] = Round(s.wallSeconds, 1e4);
  j["fights_per_second"] = Round(s.fightsPerSecond, 1e3);
  return j;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string CountsLine(const std::map<std::string, int64_t>& counts) {
  if (counts.empty()) return "none";
  // Most frequent first; equal counts by name.
  std::vector<std::pair<std::string, int64_t>> v(counts.begin(), counts.end());
  // The map hands the entries over by name and a stable sort keeps that order among equals: arm 5,
  // head 5 and leg 7 print as "leg 7, arm 5, head 5".
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  for (const auto& [k, n] : v) out += (out.empty() ? "" : ", ") + k + " " + std::to_string(n);
  return out;
}

void WriteSummaryText(std::ostringstream& os, const Summary& s, const std::string& indent) {
  os << indent << s.fights << " fights: " << s.draws << " draws, " << s.noWinner << " without a winner\n";
  // The longest name sets the column: beside "Robert", "Al" is followed by five spaces and
  // "Robert" by one, so the win counts start in the same place.
  size_t width = 0;
  for (const auto& [name, side] : s.sides) width = std::max(width, name.size());
  for (const auto& [name, side] : s.sides)
    os << indent << "  " << name << ":" << std::string(width - name.size() + 1, ' ') << side.wins << " wins, "
       << Fixed(100 * side.winRate, 1) << " % (95 % interval " << Fixed(100 * side.ci95.first, 1) << " to "
       << Fixed(100 * side.ci95.second, 1) << " %), hits landed " << side.hitsLanded << ", lying "
       << Fixed(side.lyingSeconds, 2) << " s per fight, knock-outs " << side.knockOuts << "\n";
  os << indent << "  length: mean " << Fixed(s.lengthMean, 2) << " s, median " << Fixed(s.lengthMedian, 2)
     << " s, 90th percentile " << Fixed(s.lengthP90, 2) << " s\n";
  os << indent << "  hits by part: " << CountsLine(s.hitsByPart) << "\n";
  os << indent << "  hits by striker: " << CountsLine(s.hitsByStriker) << "\n";
  os << indent << "  special moves: " << CountsLine(s.specialMoves) << "\n";
  os << indent << "  non-finite runs: ";
  if (s.nonFinite.empty()) os << "0\n";
  else {
    os << s.nonFinite.size() << " (seeds";
    for (uint64_t seed : s.nonFinite) os << " " << seed;
    os << ")\n";
  }
  os << indent << "  " << Fixed(s.wallSeconds, 2) << " s wall, " << Fixed(s.fightsPerSecond, 2) << " fights per second\n";
}

// Quotes a field just when it holds a comma, a quote or a newline, and doubles inner quotes: a"b,c
// becomes "a""b,c".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string SummaryJson(const BalanceResult& result) {
  // The whole run's fields sit at the top level with or without a sweep, so a reader finds them in
  // the same place; the sweep is added beside them.
  Json j = SummaryObject(result.whole);
  if (result.sweep) {
    Json points = Json::array();
    for (const auto& [value, s] : result.sweep->points) {
      Json p;
      p["value"] = value;
      // Kept in a named variable because items() refers to the object it is called on, and a
      // temporary would be gone before the loop body ran.
      const Json fields = SummaryObject(s);
      for (const auto& [k, v] : fields.items()) p[k] = v;
      points.push_back(std::move(p));
    }
    j["sweep"] = {{"key", result.sweep->key}, {"points", std::move(points)}};
  }
  return j.dump();
}

std::string SummaryText(const BalanceResult& result) {
  std::ostringstream os;
  if (result.sweep) {
    for (const auto& [value, s] : result.sweep->points) {
      os << result.sweep->key << " = " << value << ":\n";
      WriteSummaryText(os, s, "  ");
    }
    os << "all values together:\n";
    WriteSummaryText(os, result.whole, "  ");
  } else {
    WriteSummaryText(os, result.whole, "");
  }
  return os.str();
}

std::string SummaryCsv(const BalanceResult& result) {
  // The rows point into result, which outlives them. A sweep gives one row per value and none for
  // the whole run; otherwise there is a single row with empty key and value.
  std::vector<std::pair<std::string, const Summary*>> rows;
  if (result.sweep)
    for (const auto& [value, s] : result.sweep->points) rows.emplace_back(value, &s);
  else
    rows.emplace_back("", &result.whole);
  // Collecting the names over all rows gives every row the same columns, even if a side is missing
  // at some points.
  std::set<std::string> names;
  for (const auto& [value, s] : rows)
    for (const auto& [name, side] : s->sides) names.insert(name);

  std::ostringstream os;
  os << "key,value,fights,draws,no_winner";
  for (const auto& n : names)
    for (const char* col : {"wins", "win_rate", "ci95_low", "ci95_high", "hits_landed", "lying_seconds", "knock_outs"})
      os << "," << CsvField(n + "_" + col);
  os << ",length_mean,length_median,length_p90,non_finite,wall_seconds,fights_per_second\n";
  const std::string key = result.sweep ? result.sweep->key : "";
  for (const auto& [value, s] : rows) {
    os << CsvField(key) << "," << CsvField(value) << "," << s->fights << "," << s->draws << "," << s->noWinner;
    for (const auto& n : names) {
      auto it = s->sides.find(n);
      if (it == s->sides.end()) {
        // Seven commas leave the seven columns of a missing side empty, so later columns stay
        // aligned. A new column per side needs another comma here, plus its name in the header and
        // its value below.
        os << ",,,,,,,";
        continue;
      }
      const SideSummary& side = it->second;
      os << "," << side.wins << "," << Fixed(side.winRate, 6) << "," << Fixed(side.ci95.first, 6) << ","
         << Fixed(side.ci95.second, 6) << "," << side.hitsLanded << "," << Fixed(side.lyingSeconds, 6) << ","
         << side.knockOuts;
    }
    os << "," << Fixed(s->lengthMean, 6) << "," << Fixed(s->lengthMedian, 6) << "," << Fixed(s->lengthP90, 6) << ","
       << s->nonFinite.size() << "," << Fixed(s->wallSeconds, 4) << "," << Fixed(s->fightsPerSecond, 3) << "\n";
  }
  return os.str();
}

}  // namespace balance
