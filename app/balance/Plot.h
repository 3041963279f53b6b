#pragma once
// PNG charts of a balance run (PLplot): the win rate of each side against the
// swept value with its 95 % interval, and a histogram of fight lengths.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/balance/FightRecord.h"
#include "app/balance/Summary.h"

namespace balance {

class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Without a sweep the file holds the histogram alone. Throws PlotError when the
// file cannot be written or PLplot has no PNG driver.
void WritePlot(const std::string& path, const BalanceResult& result, const std::vector<FightRecord>& records);

}  // namespace balance
