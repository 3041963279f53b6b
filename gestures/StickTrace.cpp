/*
 * Turns the text of a recorded trace into rows and the rows into frame durations, refusing
 * malformed input instead of repairing it. LoadStickTrace reads the whole file and passes it to
 * ParseStickTrace, which checks the header, the fields and the time order line by line. Rows that
 * come out have times that never decrease and bounded gaps; StickTraceFrameTimes subtracts those
 * times without checking again.
 */
#include "gestures/StickTrace.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gestures/GestureDefinitionLoader.h"

namespace Nubbly {

namespace {

// Carriage returns go with the blanks, so files with Windows line ends parse the same.
std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(Trim(field));
  // getline yields no field after a final comma, so it is added here: "1,2," gives three fields,
  // and the empty last one is reported as a bad number, not as a missing field.
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

// The whole text must be consumed: "1.5x" stops early and fails, "1e999" sets errno, and "nan"
// parses but is not finite. errno is cleared first because strtod does not reset it on success.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno == 0 && std::isfinite(out);
}

}  // namespace

std::vector<StickTraceRow> ParseStickTrace(const std::string& text, const std::string& source) {
  std::vector<StickTraceRow> rows;
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  bool haveHeader = false;
  static const char* kColumns[] = {"t", "x", "y"};
  while (std::getline(in, line)) {
    ++lineNumber;
    if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);  // byte-order mark
    // Blank lines are skipped but still counted, so messages give the line number an editor shows.
    if (Trim(line).empty()) continue;
    const auto fields = SplitFields(line);
    const std::string where = source + ": line " + std::to_string(lineNumber) + ": ";
    if (!haveHeader) {
      if (fields.size() != 3 || fields[0] != "t" || fields[1] != "x" || fields[2] != "y") {
        throw GestureFileError(where + "expected the header \"t,x,y\"");
      }
      haveHeader = true;
      continue;
    }
    if (fields.size() != 3) {
      throw GestureFileError(where + "expected 3 fields (t,x,y), found " + std::to_string(fields.size()));
    }
    double values[3];
    for (int i = 0; i < 3; ++i) {
      if (!ParseNumber(fields[static_cast<std::size_t>(i)], values[i])) {
        throw GestureFileError(where + "field " + kColumns[i] + ": not a finite number: \"" +
                               fields[static_cast<std::size_t>(i)] + "\"");
      }
    }
    // Equal times pass and give a frame of zero length.
    if (!rows.empty() && values[0] < rows.back().t) {
      throw GestureFileError(where + "field t: time goes backwards (" + fields[0] + " after row at line " +
                             std::to_string(rows.back().line) + ")");
    }
    // Each row is one rendered frame, so a gap is one frame's duration, which the
    // replay runs in fixed steps; a gap of hours (or 1e30 s) would run for ever.
    if (!rows.empty() && values[0] - rows.back().t > kMaxStickTraceGap) {
      throw GestureFileError(where + "field t: " + fields[0] + " comes more than " +
                             std::to_string(static_cast<int>(kMaxStickTraceGap)) +
                             " s after the row at line " + std::to_string(rows.back().line) +
                             " (one row per rendered frame)");
    }
    rows.push_back(StickTraceRow{values[0], static_cast<float>(values[1]), static_cast<float>(values[2]), lineNumber});
  }
  if (!haveHeader) throw GestureFileError(source + ": line 1: expected the header \"t,x,y\"");
  return rows;
}

std::vector<StickTraceRow> LoadStickTrace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GestureFileError(path + ": cannot open file");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file gives empty text and so ends in the missing-header error.
  return ParseStickTrace(buffer.str(), path);
}

std::vector<float> StickTraceFrameTimes(const std::vector<StickTraceRow>& rows) {
  std::vector<float> times;
  times.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Times 0, 0.02 and 0.05 give 1/60, 0.02 and 0.03. The subtraction is done in double, before
    // narrowing, so late rows of a long recording keep their precision.
    times.push_back(i == 0 ? 1.0f / 60.0f : static_cast<float>(rows[i].t - rows[i - 1].t));
  }
  return times;
}

}  // namespace Nubbly
