/*
 * Turns a CSV script into time-ordered input rows and replays them frame by frame. Loading reads
 * the whole file and hands its text to the parser, which throws on the first bad line and names
 * it. Playback relies on the time order the parser enforces: its cursor only moves forward, so one
 * driver serves one run with rising time.
 */
#include "app/runner/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// The carriage return counts as blank, so a file with Windows line ends, read in binary, gives the
// same cells.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) out.push_back(Trim(cell));
  // getline yields nothing after a trailing comma: "0,1,0," gives three cells in the loop and the
  // empty fourth here, which means no keys held.
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

double ParseNumber(const std::string& s, const std::string& where, const char* column) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it can't use, so "1.5x" leaves end on the x; inf and nan
  // do parse and are caught by isfinite.
  if (s.empty() || !end || *end != '\0' || !std::isfinite(v))
    throw InputScriptError(where + ": " + column + " is not a number: '" + s + "'");
  return v;
}
}  // namespace

std::vector<InputRow> ParseInputScript(const std::string& text, const std::string& source) {
  std::vector<InputRow> rows;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool header = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);  // byte-order mark
    const std::string where = source + ":" + std::to_string(lineNo);
    if (Trim(line).empty()) continue;
    if (!header) {
      if (Trim(line) != "t,stick_x,stick_y,keys")
        throw InputScriptError(where + ": expected the header 't,stick_x,stick_y,keys'");
      header = true;
      continue;
    }
    const auto cells = SplitCsv(line);
    if (cells.size() < 3 || cells.size() > 4)
      throw InputScriptError(where + ": expected 4 columns t,stick_x,stick_y,keys");
    InputRow row;
    row.t = ParseNumber(cells[0], where, "t");
    row.stick = {static_cast<float>(ParseNumber(cells[1], where, "stick_x")),
                 static_cast<float>(ParseNumber(cells[2], where, "stick_y"))};
    if (row.t < 0) throw InputScriptError(where + ": t must not be negative");
    // Each axis of an on-screen stick runs from -1 to 1.
    if (!(row.stick.x >= -1.0f && row.stick.x <= 1.0f))
      throw InputScriptError(where + ": stick_x must be from -1 to 1, got '" + cells[1] + "'");
    if (!(row.stick.y >= -1.0f && row.stick.y <= 1.0f))
      throw InputScriptError(where + ": stick_y must be from -1 to 1, got '" + cells[2] + "'");
    // Equal times pass; Poll then steps over the earlier row and the later one applies.
    if (!rows.empty() && row.t < rows.back().t)
      throw InputScriptError(where + ": rows must be in time order (t goes back from " +
                             std::to_string(rows.back().t) + ")");
    if (cells.size() == 4) {
      std::istringstream keys(cells[3]);
      std::string name;
      while (keys >> name) {
        const KeyCode code = KeyCodeFromName(name);
        if (code == KeyCode::None) throw InputScriptError(where + ": unknown key '" + name + "'");
        row.keys.push_back(code);
      }
    }
    rows.push_back(std::move(row));
  }
  if (!header) throw InputScriptError(source + ": empty input file (expected the header 't,stick_x,stick_y,keys')");
  return rows;
}

std::vector<InputRow> LoadInputScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputScriptError(path + ": cannot open file");
  std::ostringstream os;
  os << in.rdbuf();
  return ParseInputScript(os.str(), path);
}

void ScriptedInput::Poll(InputFrame& next, double time, long long) {
  // The row in force is the last one whose time has come.
  while (current_ + 1 < rows_.size() && rows_[current_ + 1].t <= time + 1e-9) ++current_;
  // Before the first row's time the stick is centred and no keys are added. The 1e-9 lets a row at
  // 0.5 start on a frame whose summed time is a hair below 0.5.
  if (rows_.empty() || rows_[current_].t > time + 1e-9) {
    next.stick = {0, 0};
    return;
  }
  const InputRow& r = rows_[current_];
  next.stick = r.stick;
  next.heldKeys.insert(next.heldKeys.end(), r.keys.begin(), r.keys.end());
}
