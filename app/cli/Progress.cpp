/*
 * Draws and erases one status line on stderr. Update passes three gates before it writes: drawing
 * enabled, the quiet start over, and enough time since the last redraw. shown_ records that a line
 * is on screen, so Done erases only what was drawn and may be called twice. Line builds the same
 * text as a string, through the same percent formatter.
 */
#include "app/cli/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label) : Progress(std::move(label), ::isatty(STDERR_FILENO) == 1) {}

Progress::Progress(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

Progress::~Progress() { Done(); }

namespace {
// "  45%": the whole percent done, the fraction clamped to 0..1 (NaN reads as 0).
void FormatPercent(double fraction, char (&out)[16]) {
  // std::clamp would let NaN through, and converting NaN to int is undefined. Infinity reads as 0
  // too.
  const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  // Rounds down, so 0.999 shows 99% and 100% appears only at 1.0.
  std::snprintf(out, sizeof out, "%3d%%", static_cast<int>(std::floor(f * 100.0)));
}
}  // namespace

std::string Progress::Line(std::string_view label, double fraction, std::string_view detail) {
  char percent[16];
  FormatPercent(fraction, percent);
  std::string line(label);
  line += ": ";
  line += percent;
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  return line;
}

void Progress::Update(double fraction, std::string_view detail) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < kQuietStart) return;
  if (shown_ && now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  shown_ = true;
  // \r and "erase to end of line" redraw in place; written in pieces, so drawing
  // builds no string either.
  char percent[16];
  FormatPercent(fraction, percent);
  // A string_view need not end in a null character, so %.*s is given its length.
  std::fprintf(stderr, "\r%s: %s%s%.*s\033[K", label_.c_str(), percent, detail.empty() ? "" : " ",
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

void Progress::Done() {
  if (!shown_) return;
  shown_ = false;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

}  // namespace cli
