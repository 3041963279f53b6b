#pragma once
// A recorded stick trace: CSV with the header "t,x,y" (seconds, raw axes), one
// row per rendered frame.
#include <string>
#include <vector>

namespace Nubbly {

struct StickTraceRow {
  double t = 0.0;
  float x = 0.0f;
  float y = 0.0f;
  int line = 0;  // line in the file, for messages
};

// The longest time between two rows, in seconds: far longer than any pause a
// person makes while drawing, short enough to replay in a moment.
inline constexpr double kMaxStickTraceGap = 60.0;

// Throws GestureFileError naming the file, the line and what is wrong.
std::vector<StickTraceRow> LoadStickTrace(const std::string& path);
std::vector<StickTraceRow> ParseStickTrace(const std::string& text, const std::string& sourceName);

// Frame durations of the rows: the first frame lasts 1/60 s, every later one the
// difference of consecutive times.
std::vector<float> StickTraceFrameTimes(const std::vector<StickTraceRow>& rows);

}  // namespace Nubbly
