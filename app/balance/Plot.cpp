/*
 * Draws the charts of a balance run into one PNG through PLplot's global drawing state. WritePlot
 * checks the path and the driver, sets up the page, and then has WinRates and LengthHistogram draw
 * in turn. Each of them opens its own plot area with plenv, which moves on to the next part of the
 * page, so the order of the calls decides which chart is on top.
 */
#include "app/balance/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include <plplot.h>

#include "services/TextParsing.h"

namespace balance {

namespace {

constexpr const char* kDevice = "pngcairo";

// plgDevs fills the arrays with device names and sets count to how many it found, so the search
// stops there and not at the array size.
bool HaveDevice(const char* name) {
  // The caller provides the arrays; on entry the count is their size.
  std::vector<const char*> menus(256, nullptr), devices(256, nullptr);
  int count = static_cast<int>(devices.size());
  const char** menuArray = menus.data();
  const char** deviceArray = devices.data();
  plgDevs(&menuArray, &deviceArray, &count);
  for (int i = 0; i < count && i < static_cast<int>(devices.size()); ++i)
    if (devices[static_cast<size_t>(i)] && std::strcmp(devices[static_cast<size_t>(i)], name) == 0) return true;
  return false;
}

// Side colours from the default colour map 0 (1 red, 3 green, 9 blue, ...).
const int kSideColours[] = {1, 9, 3, 8, 10, 13};

// Needs at least one sweep point, since the smallest and largest x are read without a check;
// WritePlot calls it on that condition.
void WinRates(const BalanceResult& result) {
  const auto& points = result.sweep->points;
  // Numeric values go on a numeric axis; any other text gets evenly spaced ticks.
  bool numeric = true;
  std::vector<double> x;
  for (const auto& [value, s] : points) {
    auto v = services::ParseDouble(value);
    // One value that is not a finite number switches the whole axis to positions 0, 1, 2 and so
    // on.
    if (!v || !std::isfinite(*v)) numeric = false;
    x.push_back(v && std::isfinite(*v) ? *v : 0.0);
  }
  if (!numeric)
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
  double lo = *std::min_element(x.begin(), x.end()), hi = *std::max_element(x.begin(), x.end());
  // Values from 1 to 3 get a margin of 0.12, so the axis runs from 0.88 to 3.12. A single value 5
  // gets 4 to 6, as an axis of zero width could not be drawn.
  const double pad = hi > lo ? 0.06 * (hi - lo) : 1.0;
  lo -= pad;
  hi += pad;

  std::set<std::string> names;
  for (const auto& [value, s] : points)
    for (const auto& [name, side] : s.sides) names.insert(name);

  plcol0(15);
  plenv(lo, hi, 0.0, 1.0, 0, numeric ? 0 : 1);
  pllab(result.sweep->key.c_str(), "win rate", "Win rate per side (bars: 95 % interval)");
  if (!numeric)
    for (size_t i = 0; i < points.size(); ++i)
      plmtex("b", 1.2, (x[i] - lo) / (hi - lo), 0.5, points[i].first.c_str());

  size_t k = 0;
  for (const auto& name : names) {
    std::vector<double> px, py, ylo, yhi;
    for (size_t i = 0; i < points.size(); ++i) {
      auto it = points[i].second.sides.find(name);
      // A side absent at some point has no marker there, and its line joins the neighbouring
      // points it does have.
      if (it == points[i].second.sides.end()) continue;
      px.push_back(x[i]);
      py.push_back(it->second.winRate);
      ylo.push_back(it->second.ci95.first);
      yhi.push_back(it->second.ci95.second);
    }
    // Colours repeat after six names: the seventh is drawn in the first one's colour.
    const int colour = kSideColours[k % (sizeof kSideColours / sizeof kSideColours[0])];
    plcol0(colour);
    plwidth(2.0);
    const PLINT n = static_cast<PLINT>(px.size());
    if (n > 1) plline(n, px.data(), py.data());
    plerry(n, px.data(), ylo.data(), yhi.data());
    plpoin(n, px.data(), py.data(), 17);
    plwidth(1.0);
    // A colour key just above the frame, left to right, clear of the data.
    plmtex("t", 0.6, 0.01 + 0.18 * static_cast<double>(k), 0.0, name.c_str());
    ++k;
  }
  plcol0(15);
}

void LengthHistogram(const std::vector<FightRecord>& records) {
  std::vector<double> lengths;
  for (const auto& r : records) lengths.push_back(r.length);
  double lo = 0, hi = 1;
  if (!lengths.empty()) {
    lo = *std::min_element(lengths.begin(), lengths.end());
    hi = *std::max_element(lengths.begin(), lengths.end());
  }
  lo = std::floor(lo);
  // If every fight lasted exactly 10 s, floor and ceil would both give 10; forcing 11 avoids
  // dividing by zero below.
  hi = std::max(std::ceil(hi), lo + 1);
  // About the square root of the number of fights: 100 fights give 11 bins, 4 give the minimum of
  // 5, and 2500 the maximum of 40.
  const int bins = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(lengths.size()))) + 1, 5, 40);
  std::vector<int> counts(static_cast<size_t>(bins), 0);
  for (double l : lengths) {
    int b = static_cast<int>((l - lo) / (hi - lo) * bins);
    // A length equal to hi computes to index bins, one past the end, and is put into the last bin.
    counts[static_cast<size_t>(std::clamp(b, 0, bins - 1))]++;
  }
  const int top = std::max(1, *std::max_element(counts.begin(), counts.end()));
  plcol0(15);
  plenv(lo, hi, 0.0, top * 1.1, 0, 0);
  const std::string title = "Fight length (" + std::to_string(lengths.size()) + " fights)";
  pllab("game seconds until a side is down", "fights", title.c_str());
  plcol0(9);
  std::vector<double> edges(static_cast<size_t>(bins) + 1);
  for (int b = 0; b <= bins; ++b) edges[static_cast<size_t>(b)] = lo + (hi - lo) * b / bins;
  for (int b = 0; b < bins; ++b) {
    const double x0 = edges[static_cast<size_t>(b)], x1 = edges[static_cast<size_t>(b) + 1];
    const double y = counts[static_cast<size_t>(b)];
    if (y <= 0) continue;
    double bx[4] = {x0, x0, x1, x1}, by[4] = {0, y, y, 0};
    plcol0(9);
    plfill(4, bx, by);
    plcol0(15);
    plline(4, bx, by);
  }
}

}  // namespace

void WritePlot(const std::string& path, const BalanceResult& result, const std::vector<FightRecord>& records) {
  {
    // Opening the file first turns an unwritable path into a PlotError before PLplot starts. It
    // also empties an existing file, and the block closes it before PLplot opens it again.
    std::ofstream probe(path, std::ios::binary | std::ios::trunc);
    if (!probe) throw PlotError(path + ": cannot write the plot file");
  }
  if (!HaveDevice(kDevice)) {
    std::remove(path.c_str());
    throw PlotError(path + ": PLplot has no PNG driver here (install the Debian package plplot-driver-cairo)");
  }
  const bool sweep = result.sweep && !result.sweep->points.empty();
  // Device, file name, page size, colours and the split into two rows have to be set before
  // plinit, which starts the device with them.
  plsdev(kDevice);
  plsfnam(path.c_str());
  plspage(0, 0, 1000, sweep ? 1100 : 600, 0, 0);
  // White paper, black ink.
  plscolbg(255, 255, 255);
  // Both charts draw frames and text in colour 15, which is white by default and would vanish on
  // white paper.
  plscol0(15, 0, 0, 0);
  if (sweep) plssub(1, 2);
  plinit();
  if (sweep) WinRates(result);
  LengthHistogram(records);
  plend();
}

}  // namespace balance
