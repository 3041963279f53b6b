/*
 * Turns a finished fight's report into a FightRecord, and records into JSON lines and back.
 * RecordFromReport decides outcome and length and rounds game times; RecordToJsonLine and
 * RecordFromJsonLine are a matched pair, so a field added to one has to be added to the other.
 * ReadRecordsFile runs the parser over a whole file and puts path and line number in front of its
 * errors. RecordBefore gives the order in which records are sorted and by which duplicates are
 * found.
 */
#include "app/balance/FightRecord.h"

#include <cmath>
#include <fstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/runner/FightRunner.h"

namespace balance {

using Json = nlohmann::ordered_json;

namespace {

// Times are kept to the microsecond: enough for a 1/60 s frame clock and short
// enough that a record read back gives the same summary as the one written.
double Micro(double v) { return std::isfinite(v) ? std::round(v * 1e6) / 1e6 : 0.0; }

// RecordFromJsonLine accepts exactly these three words, so both places change together.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Win: return "win";
    case Outcome::Draw: return "draw";
    case Outcome::Undecided: return "none";
  }
  return "none";
}

// Reads a required field. The library's type error is replaced by one in the reader's terms: a
// number under "level" gives: field "level" must be a string.
template <typename T>
T Field(const Json& j, const char* key, const char* what) {
  auto it = j.find(key);
  if (it == j.end()) throw RecordError(std::string("missing field \"") + key + "\"");
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    throw RecordError(std::string("field \"") + key + "\" must be " + what);
  }
}

const Json& ArrayField(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw RecordError(std::string("missing field \"") + key + "\"");
  if (!it->is_array()) throw RecordError(std::string("field \"") + key + "\" must be a list");
  return *it;
}

}  // namespace

// Settings and sweep are not part of the report and stay empty here; RunFightJob fills them in
// afterwards.
FightRecord RecordFromReport(const FightReport& report) {
  FightRecord r;
  r.level = report.level;
  r.seed = report.seed;
  r.winner = report.winner;
  // A named winner takes precedence. A decision time of 0 or more without a winner counts as a
  // draw even if the draw flag is off; a negative time means nothing was decided.
  if (report.winner) r.outcome = Outcome::Win;
  else if (report.draw || report.decidedSeconds >= 0) r.outcome = Outcome::Draw;
  else r.outcome = Outcome::Undecided;
  // A fight decided at 12.5 s but simulated for 14 s has length 12.5. An undecided one run for 120
  // s has length 120.
  r.length = Micro(report.decidedSeconds >= 0 ? report.decidedSeconds : report.simSeconds);
  r.simSeconds = Micro(report.simSeconds);
  r.finite = report.finite;
  r.wallSeconds = report.wallSeconds;
  for (const auto& f : report.fighters)
    r.fighters.push_back({f.name, f.tag, f.hitsLanded, f.hitsTaken, Micro(f.lyingSeconds), f.knockOuts});
  for (const auto& h : report.hits) r.hits.push_back({Micro(h.t), h.attacker, h.target, h.part, h.striker});
  for (const auto& m : report.specialMoves) r.specialMoves.push_back({Micro(m.t), m.fighter, m.move});
  return r;
}

// Keys appear in the order they are set here, because ordered_json keeps insertion order. Strings
// must be valid UTF-8, or dump throws.
std::string RecordToJsonLine(const FightRecord& r) {
  Json j;
  j["level"] = r.level;
  j["seed"] = r.seed;
  Json settings = Json::object();
  // A key without a value is written as null, which the parser turns back into an empty optional,
  // so it stays distinct from an empty string.
  for (const auto& [k, v] : r.settings) settings[k] = v ? Json(*v) : Json();
  j["settings"] = std::move(settings);
  if (r.sweep) j["sweep"] = {{"key", r.sweep->key}, {"value", r.sweep->value}, {"point", r.sweep->point}};
  j["outcome"] = OutcomeName(r.outcome);
  j["winner"] = r.winner ? Json(*r.winner) : Json();
  j["length"] = Micro(r.length);
  j["sim_seconds"] = Micro(r.simSeconds);
  j["finite"] = r.finite;
  j["wall_seconds"] = Micro(r.wallSeconds);
  // Starting from an explicit array makes an empty list come out as []. Left unset it would not be
  // a list, and ArrayField would refuse the line on reading.
  j["fighters"] = Json::array();
  for (const auto& f : r.fighters)
    j["fighters"].push_back({{"name", f.name},
                             {"tag", f.tag},
                             {"hits_landed", f.hitsLanded},
                             {"hits_taken", f.hitsTaken},
                             {"lying_seconds", Micro(f.lyingSeconds)},
                             {"knock_outs", f.knockOuts}});
  j["hits"] = Json::array();
  for (const auto& h : r.hits)
    j["hits"].push_back(
        {{"t", Micro(h.t)}, {"attacker", h.attacker}, {"target", h.target}, {"part", h.part}, {"striker", h.striker}});
  j["special_moves"] = Json::array();
  for (const auto& m : r.specialMoves) j["special_moves"].push_back({{"t", Micro(m.t)}, {"fighter", m.fighter}, {"move", m.move}});
  return j.dump();
}

// Missing "settings", "sweep" and "winner" are accepted and leave their members empty; the other
// fields are required, and the first problem found ends the parse with RecordError.
FightRecord RecordFromJsonLine(const std::string& line) {
  Json j;
  try {
    j = Json::parse(line);
  } catch (const Json::parse_error& e) {
    throw RecordError(std::string("not a JSON object: ") + e.what());
  }
  if (!j.is_object()) throw RecordError("not a JSON object");
  FightRecord r;
  r.level = Field<std::string>(j, "level", "a string");
  r.seed = Field<uint64_t>(j, "seed", "a non-negative integer");
  if (auto s = j.find("settings"); s != j.end()) {
    if (!s->is_object()) throw RecordError("field \"settings\" must be an object");
    for (const auto& [k, v] : s->items()) {
      if (v.is_null()) r.settings[k] = std::nullopt;
      else if (v.is_string()) r.settings[k] = v.get<std::string>();
      else throw RecordError("settings value of \"" + k + "\" must be a string or null");
    }
  }
  if (auto s = j.find("sweep"); s != j.end() && !s->is_null()) {
    if (!s->is_object()) throw RecordError("field \"sweep\" must be an object");
    SweepPoint p;
    p.key = Field<std::string>(*s, "key", "a string");
    p.value = Field<std::string>(*s, "value", "a string");
    p.point = Field<int>(*s, "point", "an integer");
    // RecordBefore uses -1 for records without a sweep, and SummarizeRun uses the point as an
    // index, so negative points are refused.
    if (p.point < 0) throw RecordError("sweep point must not be negative");
    r.sweep = p;
  }
  const std::string outcome = Field<std::string>(j, "outcome", "a string");
  if (outcome == "win") r.outcome = Outcome::Win;
  else if (outcome == "draw") r.outcome = Outcome::Draw;
  else if (outcome == "none") r.outcome = Outcome::Undecided;
  else throw RecordError("field \"outcome\" must be win, draw or none, got '" + outcome + "'");
  if (auto w = j.find("winner"); w != j.end() && !w->is_null()) {
    if (!w->is_string()) throw RecordError("field \"winner\" must be a string or null");
    r.winner = w->get<std::string>();
  }
  // Holds in both directions: a win without a winner is refused, and so is a draw or undecided
  // fight that names one.
  if ((r.outcome == Outcome::Win) != r.winner.has_value())
    throw RecordError("field \"winner\" must name a side exactly when the outcome is win");
  r.length = Field<double>(j, "length", "a number");
  r.simSeconds = Field<double>(j, "sim_seconds", "a number");
  r.finite = Field<bool>(j, "finite", "true or false");
  r.wallSeconds = Field<double>(j, "wall_seconds", "a number");
  // Lengths feed the mean, the quantiles and the histogram's range, which a negative or infinite
  // value would distort.
  if (!std::isfinite(r.length) || r.length < 0) throw RecordError("field \"length\" must be a non-negative number");
  for (const auto& f : ArrayField(j, "fighters")) {
    if (!f.is_object()) throw RecordError("fighters must be objects");
    r.fighters.push_back({Field<std::string>(f, "name", "a string"), Field<std::string>(f, "tag", "a string"),
                          Field<int>(f, "hits_landed", "an integer"), Field<int>(f, "hits_taken", "an integer"),
                          Field<double>(f, "lying_seconds", "a number"), Field<int>(f, "knock_outs", "an integer")});
  }
  for (const auto& h : ArrayField(j, "hits")) {
    if (!h.is_object()) throw RecordError("hits must be objects");
    r.hits.push_back({Field<double>(h, "t", "a number"), Field<std::string>(h, "attacker", "a string"),
                      Field<std::string>(h, "target", "a string"), Field<std::string>(h, "part", "a string"),
                      Field<std::string>(h, "striker", "a string")});
  }
  for (const auto& m : ArrayField(j, "special_moves")) {
    if (!m.is_object()) throw RecordError("special moves must be objects");
    r.specialMoves.push_back(
        {Field<double>(m, "t", "a number"), Field<std::string>(m, "fighter", "a string"), Field<std::string>(m, "move", "a string")});
  }
  return r;
}

std::vector<FightRecord> ReadRecordsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordError(path + ": cannot open file");
  std::vector<FightRecord> records;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are skipped but still counted, so the number in an error such as "runs.jsonl:3:
    // ..." matches the line in an editor.
    ++number;
    // Files opened in binary mode keep the carriage return of Windows line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      records.push_back(RecordFromJsonLine(line));
    } catch (const RecordError& e) {
      // One bad line ends the whole read; the records before it are not returned.
      throw RecordError(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  // getline stops the same way at the end of the file and on a failed read; bad() tells them
  // apart, so a broken read does not pass for a short file.
  if (in.bad()) throw RecordError(path + ": read error");
  return records;
}

// Records without a sweep sort as point -1, ahead of point 0. Two records with the same point,
// level and seed are not before each other in either direction, which SummarizeRun relies on to
// spot duplicates.
bool RecordBefore(const FightRecord& a, const FightRecord& b) {
  const int pa = a.sweep ? a.sweep->point : -1, pb = b.sweep ? b.sweep->point : -1;
  return std::tie(pa, a.level, a.seed) < std::tie(pb, b.level, b.seed);
}

}  // namespace balance
