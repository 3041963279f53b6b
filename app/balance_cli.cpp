// `ragbrawl balance`: many bot fights side by side, summarised with intervals,
// optionally swept over one remote value, written as records, CSV and plots;
// `ragbrawl balance merge` summarises record files written by several runs.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/balance/Farm.h"
#include "app/balance/FightRecord.h"
#include "app/balance/Plot.h"
#include "app/balance/Summary.h"
#include "app/cli/CommandLine.h"
#include "app/cli/Progress.h"
#include "app/runner/FightRunner.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/TextParsing.h"

namespace {

// Turns command-line options into fight jobs, runs them and reports on the records they leave.
// RunBalanceCommand chooses between fresh fights and merging record files; both paths end with a
// list of records that goes through SummarizeRun into Report, which writes the requested files,
// prints and yields the exit code. Bad options found here travel as a thrown UsageError up to
// RunBalanceCommand, except inside the parser callbacks, which catch it and hand its message back
// as text. A fresh run first cuts the seeds to one shard and then repeats that same slice for
// every swept value.
const char* kUsage =
    "usage: ragbrawl balance [--level FILE] [--fights N] [--seed-from S] [--jobs J] [--settings FILE]\n"
    "                        [--set KEY=VALUE]... [--sweep KEY=V1,V2,...] [--records FILE] [--json]\n"
    "                        [--csv FILE] [--plot FILE.png] [--shard I/N] [--isolate]\n"
    "       ragbrawl balance merge FILE... [--json] [--csv FILE] [--plot FILE.png]\n"
    "  Runs N bot fights (default 100) with seeds S..S+N-1 (default S = 1) of the level (default\n"
    "  assets/levels/arena.json), J at a time (default: one per core), and prints per side the wins\n"
    "  with a 95 % Wilson interval, draws, fights without a winner, fight lengths, hits by body part\n"
    "  and by striker, special moves, lying time, knock-outs and non-finite runs.\n"
    "  --set KEY=VALUE     a remote value on top of --settings (repeatable)\n"
    "  --sweep KEY=V1,...  runs the N fights once per value and reports each\n"
    "  --records FILE      one JSON line per fight; `balance merge` summarises such files\n"
    "  --shard I/N         runs only the I-th (1..N) of N equal slices of the seeds\n"
    "  --csv FILE          the summary as CSV, one row per swept value\n"
    "  --plot FILE.png     win rate per side against the swept value, and fight lengths\n"
    "  --isolate           each fight in a child process instead of a thread: a crash ends only\n"
    "                      that fight and is reported with its seed (slower to start)\n"
    "  Exit code 0; 1 when a fight crashed or went non-finite; 2 for bad options or files.\n";


// Carries only the text for the user; RunBalanceCommand adds the command name through cli::Fail.
// It does not derive from std::exception, so a catch for that type would miss it.
struct UsageError {
  std::string message;
};

// The remote keys the game reads, with the kind of text each must hold.
enum class KeyKind { Bool, Int };
// CheckRemoteValue accepts no key outside this table, so a new remote key needs an entry here
// before --set or --sweep can use it.
const std::pair<const char*, KeyKind> kRemoteKeys[] = {
    {"show_ads", KeyKind::Bool},
    {"is_banner_active", KeyKind::Bool},
    {"ad_interval", KeyKind::Int},
    {"interstitial_start_level", KeyKind::Int},
    {"ad_level_interval", KeyKind::Int},
    {"player_damage", KeyKind::Int},
    {"enemy_damage", KeyKind::Int},
    {"boss_damage", KeyKind::Int},
    {"show_native_android_rate_us", KeyKind::Bool},
    {"no_thanks_delay_time", KeyKind::Int},
    {"special_move_ads_limit", KeyKind::Int},
    {"interstitial_ad_interval", KeyKind::Int},
    {"char_unlock_in_how_many_levels", KeyKind::Int},
    {"claim_multiplier", KeyKind::Int},
    {"skin_initial_value", KeyKind::Int},
    {"skin_increment_value", KeyKind::Int},
    {"accessory_initial_value", KeyKind::Int},
    {"accessory_increment_value", KeyKind::Int},
};

// A value the game would not read as meant would silently become the key's
// default, and the run would measure something else than asked for.
void CheckRemoteValue(const std::string& flag, const std::string& key, const std::string& value) {
  // The key's entry decides which parser must accept the value, and the first matching entry ends
  // the search. Falling out of the loop therefore means the key is unknown.
  for (const auto& [name, kind] : kRemoteKeys) {
    if (key != name) continue;
    if (kind == KeyKind::Int && !services::ParseInt32(value))
      throw UsageError{flag + ": '" + key + "' holds a whole number, got '" + value + "'"};
    if (kind == KeyKind::Bool && !services::ParseBool(value))
      throw UsageError{flag + ": '" + key + "' holds true or false, got '" + value + "'"};
    return;
  }
  // The message lists every known key, so a misspelt one can be corrected from the error alone.
  std::string known;
  for (const auto& [name, kind] : kRemoteKeys) known += (known.empty() ? "" : ", ") + std::string(name);
  throw UsageError{flag + ": unknown remote key '" + key + "' (known: " + known + ")"};
}

// Reads an unsigned decimal number within [min, max], both ends included, and throws UsageError
// naming the flag otherwise.
uint64_t ParseCount(const std::string& flag, const std::string& text, uint64_t min, uint64_t max) {
  // The digit check comes first because strtoull by itself skips leading blanks, accepts a sign
  // and stops quietly at trailing text: "-1" would wrap to a huge number and "3x" would read as 3.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError{flag + " must be a whole number, got '" + text + "'"};
  // strtoull sets errno on overflow but never clears it, so an older ERANGE would otherwise reject
  // a good number.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < min || v > max)
    throw UsageError{flag + " must be between " + std::to_string(min) + " and " + std::to_string(max) + ", got '" +
                     text + "'"};
  return v;
}

std::pair<std::string, std::string> SplitKeyValue(const std::string& flag, const std::string& text) {
  // Splits at the first '=', so a value may itself contain one: "a=b=c" gives "a" and "b=c". An
  // empty key is refused, while an empty value passes here and is left to the caller's own checks.
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{flag + " needs KEY=VALUE, got '" + text + "'"};
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Writes the whole file or nothing: a reader never sees half of it.
void WriteFileWhole(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, which keeps the rename within one directory instead
  // of crossing file systems.
  const std::string temp = path + ".partial";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw UsageError{path + ": cannot write the file"};
    out << text;
    // Buffered text may fail only when it reaches the disk, so the flush has to come before the
    // stream state is tested. The enclosing block then closes the file before it is renamed.
    out.flush();
    if (!out) {
      std::filesystem::remove(temp);
      throw UsageError{path + ": cannot write the file"};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp);
    throw UsageError{path + ": cannot write the file (" + ec.message() + ")"};
  }
}

// What the progress line says after `done` of `total` fights: a bar, the count,
// the rate and the time left.
std::string ProgressDetail(size_t done, size_t total, double elapsed) {
  const int width = 24;
  // The bar is rounded down, so it fills completely only when all fights are done. With 30 of 120
  // fights after 10 s, filled is 24 * 0.25 = 6, the rate is 3 fights/s and the time left is 90 / 3
  // = 30 s, shown as "0:30". A total of zero gives an empty bar instead of a division by zero.
  const int filled = total ? static_cast<int>(width * static_cast<double>(done) / static_cast<double>(total)) : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  char text[160];
  // Before the first fight ends the rate is zero and no time left can be worked out, so only the
  // bar and the count are shown.
  if (rate > 0) {
    const long secs = static_cast<long>(static_cast<double>(total - done) / rate + 0.5);
    std::snprintf(text, sizeof text, "[%s] %zu/%zu fights, %.1f fights/s, %ld:%02ld left", bar.c_str(), done, total, rate,
                  secs / 60, secs % 60);
  } else {
    std::snprintf(text, sizeof text, "[%s] %zu/%zu fights", bar.c_str(), done, total);
  }
  return text;
}

// KEY=V1,V2,...: distinct, non-empty values the key can hold, in the given order.
void ParseSweep(const std::string& text, std::string& key, std::vector<std::string>& values) {
  // A non-empty key doubles as the mark that a sweep was already given; SplitKeyValue never
  // returns an empty key, so the mark is reliable.
  if (!key.empty()) throw UsageError{"--sweep can be given once"};
  auto [k, list] = SplitKeyValue("--sweep", text);
  std::vector<std::string> got;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // For "5,10" the first pass takes "5" and moves start to 2; the second finds no comma, takes
    // "10" and ends the loop. A trailing comma leaves start at the end of the list, which yields
    // an empty value and is refused just below.
    std::string v = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (v.empty()) throw UsageError{"--sweep " + k + ": empty value in '" + list + "'"};
    if (std::find(got.begin(), got.end(), v) != got.end())
      throw UsageError{"--sweep " + k + ": value '" + v + "' is given twice"};
    CheckRemoteValue("--sweep " + k, k, v);
    got.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The outputs are set only after every value has passed, so a refused sweep leaves the caller's
  // key and values untouched.
  key = k;
  values = std::move(got);
}

// An empty path means that the file was not asked for.
struct Outputs {
  bool json = false;
  std::string csv, plot;
};

// Prints the summary and writes the CSV and plot; returns the exit code.
int Report(const balance::BalanceResult& result, const std::vector<balance::FightRecord>& records,
           const Outputs& out, const std::string& header) {
  // Files are written before anything is printed, so a path that cannot be written ends the
  // command with an error and no summary on standard output.
  if (!out.csv.empty()) WriteFileWhole(out.csv, balance::SummaryCsv(result));
  if (!out.plot.empty()) {
    try {
      balance::WritePlot(out.plot, result, records);
    } catch (const balance::PlotError& e) {
      // Rethrown as UsageError because RunBalanceCommand has no handler for PlotError.
      throw UsageError{e.what()};
    }
  }
  if (out.json) std::cout << balance::SummaryJson(result) << std::endl;
  else std::cout << header << balance::SummaryText(result) << std::flush;
  // Non-finite runs turn the exit code to 1 although the summary is complete. Their seeds go to
  // standard error, which keeps the JSON on standard output parseable.
  if (!result.whole.nonFinite.empty()) {
    std::string seeds;
    for (uint64_t s : result.whole.nonFinite) seeds += " " + std::to_string(s);
    std::fprintf(stderr, "ragbrawl balance: %zu runs were not finite (seeds%s)\n", result.whole.nonFinite.size(),
                 seeds.c_str());
    return 1;
  }
  return 0;
}

int RunMerge(int argc, char** argv) {
  Outputs out;
  // The record files are every argument that is neither an option nor its value.
  std::vector<std::string> files;
  // Arguments are sorted into files and options by hand before parsing, so record files may stand
  // before, between or after the options.
  std::vector<std::string> options;
  for (int i = 2; i < argc; ++i) {  // argv[1] is "merge"
    const std::string a = argv[i];
    if (a.empty() || a[0] != '-') {
      files.push_back(a);
      continue;
    }
    options.push_back(a);
    // Takes the option's value along, or "--csv out.csv a.jsonl" would count out.csv as a record
    // file. Another option that takes a value must be added to this test as well as to the parser
    // below.
    if ((a == "--csv" || a == "--plot") && i + 1 < argc) options.push_back(argv[++i]);
  }
  cli::CommandLine cl("balance merge", kUsage);
  cl.Flag("--json", out.json).Text("--csv", out.csv).Text("--plot", out.plot);
  if (auto exit = cl.Parse(options)) return *exit;
  if (files.empty()) throw UsageError{"merge needs at least one records file"};
  std::vector<balance::FightRecord> records;
  for (const auto& f : files) {
    auto part = balance::ReadRecordsFile(f);
    records.insert(records.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  std::sort(records.begin(), records.end(), balance::RecordBefore);
  // The negative time marks the wall time as unknown, since the files may come from runs on
  // several machines or at different times.
  const balance::BalanceResult result = balance::SummarizeRun(records, -1.0);
  std::set<std::string> levels;
  for (const auto& r : records) levels.insert(r.level);
  std::string header = "ragbrawl balance merge: " + std::to_string(records.size()) + " fights from " +
                       std::to_string(files.size()) + " file" + (files.size() == 1 ? "" : "s");
  // The set holds each level once in sorted order, and its first element opens the bracket: two
  // levels give " (a.json, b.json)". With no records there is no bracket to close.
  for (const auto& l : levels) header += (l == *levels.begin() ? " (" : ", ") + l;
  header += levels.empty() ? "\n" : ")\n";
  return Report(result, records, out, header);
}

int RunBalance(int argc, char** argv) {
  std::string level;
  uint64_t fights = 100, seedFrom = 1;
  // hardware_concurrency may return 0 when the count is unknown; at least one job must run.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  int jobs = static_cast<int>(cores);
  std::string settings, records;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string sweepKey;
  std::vector<std::string> sweepValues;
  uint64_t shardIndex = 1, shardCount = 1;
  bool isolate = false;
  Outputs out;

  cli::CommandLine cl("balance", kUsage);
  // The upper limit on --seed-from leaves half the 64-bit range free, so adding up to 100000000
  // fights cannot wrap around.
  cl.Text("--level", level)
      .Integer("--fights", fights, uint64_t{1}, uint64_t{100000000})
      .Integer("--seed-from", seedFrom, uint64_t{0}, UINT64_MAX / 2)
      .Integer("--jobs", jobs, 1, 1024)
      .Text("--settings", settings)
      .Custom("--set",
              [&](std::string_view v) -> std::optional<std::string> {
                try {
                  auto kv = SplitKeyValue("--set", std::string(v));
                  CheckRemoteValue("--set " + kv.first + "=" + kv.second, kv.first, kv.second);
                  sets.push_back(kv);
                } catch (const UsageError& e) {
                  return e.message;
                }
                return std::nullopt;
              })
      .Custom("--sweep",
              [&](std::string_view v) -> std::optional<std::string> {
                try {
                  ParseSweep(std::string(v), sweepKey, sweepValues);
                } catch (const UsageError& e) {
                  return e.message;
                }
                return std::nullopt;
              })
      .Text("--records", records)
      .Flag("--json", out.json)
      .Text("--csv", out.csv)
      .Text("--plot", out.plot)
      .Flag("--isolate", isolate)
      .Custom("--shard", [&](std::string_view v) -> std::optional<std::string> {
        const std::string text(v);
        const size_t slash = text.find('/');
        if (slash == std::string::npos) return "--shard needs I/N, got '" + text + "'";
        try {
          shardCount = ParseCount("--shard N", text.substr(slash + 1), 1, 1000000);
          shardIndex = ParseCount("--shard I", text.substr(0, slash), 1, shardCount);
        } catch (const UsageError& e) {
          return e.message;
        }
        return std::nullopt;
      });
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  if (cl.Given("--settings") && !std::ifstream(settings)) throw UsageError{settings + ": cannot open file"};
  if (level.empty()) level = DefaultLevelPath();
  if (!std::ifstream(level)) throw UsageError{level + ": cannot open file"};

  // The I-th of N slices of the seeds, sizes differing by at most one.
  const uint64_t first = seedFrom + fights * (shardIndex - 1) / shardCount;
  // Each slice starts where the one before it ends, so all N together cover every seed exactly
  // once. Ten fights from seed 1 in three shards give 1..3, 4..6 and 7..10. When N exceeds the
  // number of fights some slices are empty, which the next check refuses.
  const uint64_t last = seedFrom + fights * shardIndex / shardCount;  // one past
  if (first == last) throw UsageError{"--shard " + std::to_string(shardIndex) + "/" + std::to_string(shardCount) +
                                      " has no fights (only " + std::to_string(fights) + " fights in all)"};

  std::vector<std::vector<balance::FightJob>> points;  // one list per swept value, or one list
  const size_t pointCount = sweepValues.empty() ? 1 : sweepValues.size();
  for (size_t p = 0; p < pointCount; ++p) {
    std::vector<balance::FightJob> list;
    for (uint64_t seed = first; seed < last; ++seed) {
      balance::FightJob job;
      job.level = level;
      job.seed = seed;
      job.settingsFile = settings;
      job.settingValues = sets;
      if (!sweepValues.empty()) {
        job.settingValues.emplace_back(sweepKey, sweepValues[p]);
        // The position p travels with each job beside the value's text, so the sweep order can be
        // told from the records.
        job.sweep = balance::SweepPoint{sweepKey, sweepValues[p], static_cast<int>(p)};
      }
      list.push_back(std::move(job));
    }
    points.push_back(std::move(list));
  }

  Log::SetMinimumLevel(LogLevel::Error);
  // All lists have the same length, and the shard check above guarantees at least one seed, so
  // total is never zero when the progress fraction is computed.
  const size_t total = points.size() * points[0].size();
  cli::Progress progress("balance");
  std::vector<balance::FightRecord> all;
  std::vector<double> pointWall;
  const auto start = std::chrono::steady_clock::now();
  try {
    // Values one after another, so each value's fights-per-second is its own.
    for (const auto& list : points) {
      // Fights from the values already finished. RunFarm counts from zero for each list, so this
      // offset keeps the bar moving forward: with three values of 100 fights, 20 done in the
      // second shows as 120 of 300.
      const size_t before = all.size();
      const auto pointStart = std::chrono::steady_clock::now();
      auto got = balance::RunFarm(list, jobs, isolate ? balance::FarmMode::Processes : balance::DefaultFarmMode(),
                                  [&](size_t done, size_t) {
                                    const double elapsed =
                                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                                    progress.Update(static_cast<double>(before + done) / static_cast<double>(total),
                                                    ProgressDetail(before + done, total, elapsed));
                                  });
      pointWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - pointStart).count());
      all.insert(all.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    }
  } catch (const balance::FarmError& e) {
    progress.Done();
    std::fprintf(stderr, "ragbrawl balance: %s\n", e.what());
    // A farm failure leaves before any record, CSV or plot is written, so the fights that did
    // finish are not kept. Bad input exits with 2, any other failure with 1.
    return e.badInput() ? 2 : 1;
  }
  progress.Done();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Records are saved before summarising, so they are on disk even if the summary, CSV or plot
  // then fails.
  if (!records.empty()) {
    std::string text;
    for (const auto& r : all) text += balance::RecordToJsonLine(r) + "\n";
    WriteFileWhole(records, text);
  }
  // Both arguments matter: wall spans the whole run, pointWall holds one time per swept value. The
  // records are passed as a copy because Report still needs them for the plot.
  const balance::BalanceResult result = balance::SummarizeRun(all, wall, pointWall);
  std::string header = "ragbrawl balance: " + level + ", seeds " + std::to_string(first) + ".." +
                       std::to_string(last - 1);
  if (shardCount > 1) header += " (shard " + std::to_string(shardIndex) + "/" + std::to_string(shardCount) + ")";
  header += ", " + std::to_string(jobs) + " at a time\n";
  return Report(result, all, out, header);
}

}  // namespace

// The last stop for UsageError and RecordError from either path; FarmError never gets here because
// RunBalance turns it into an exit code itself.
int RunBalanceCommand(int argc, char** argv) {
  try {
    if (argc >= 2 && std::string(argv[1]) == "merge") return RunMerge(argc, argv);
    return RunBalance(argc, argv);
  } catch (const UsageError& e) {
    return cli::Fail("balance", e.message);
  } catch (const balance::RecordError& e) {
    return cli::Fail("balance", e.what());
  }
}
