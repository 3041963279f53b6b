/*
 * Turns text into integers, real numbers and booleans without depending on the locale, returning
 * nothing when the text does not match as a whole. White space at both ends is trimmed first.
 * Integers are checked and given to from_chars with their minus sign. Reals pass through ScanReal,
 * which checks the syntax and rewrites the number into a form from_chars accepts, also noting its
 * size so that ParseReal can tell overflow from underflow.
 */
#include "services/TextParsing.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace services {

bool IsParseSpace(char c) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

namespace {

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsParseSpace(text[begin])) ++begin;
  while (end > begin && IsParseSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Only ASCII letters are folded; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
  std::string_view t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Catches empty text, blank text and a lone sign.
  if (t.empty()) return std::nullopt;
  for (char c : t) {
    if (!IsDigit(c)) return std::nullopt;
  }
  // from_chars takes a minus but not a plus; handing it the sign lets it
  // check the range including the most negative value.
  std::string digits;
  digits.reserve(t.size() + 1);
  if (negative) digits.push_back('-');
  digits.append(t);
  Int value{};
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // For int32_t, -2147483648 passes while 2147483648 is out of range and gives nothing.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The pieces of a real number after its syntax has been checked.
struct RealText {
  bool negative = false;
  std::string canonical;        // digits[.digits][e[-]digits], no grouping, no sign
  bool allZero = true;          // every mantissa digit is 0
  long long magnitude = 0;      // decimal position of the leading non-zero digit
};

std::optional<RealText> ScanReal(std::string_view text) {
  std::string_view t = Trim(text);
  RealText out;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    out.negative = t[i] == '-';
    ++i;
  }
  // Separator positions are not checked: "1,00" reads as 100, while ",5" ends the scan at once and
  // is refused.
  std::string intDigits;
  // Group separators count only once a digit has been seen, as in "1,000".
  while (i < t.size()) {
    if (IsDigit(t[i])) {
      intDigits.push_back(t[i]);
    } else if (t[i] == ',' && !intDigits.empty()) {
      // skip the separator
    } else {
      break;
    }
    ++i;
  }
  std::string fracDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) fracDigits.push_back(t[i++]);
  }
  // One side of the point may be empty, so "5." and ".5" are numbers but "." is not.
  if (intDigits.empty() && fracDigits.empty()) return std::nullopt;

  long long exponent = 0;
  bool exponentNegative = false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
      exponentNegative = t[j] == '-';
      ++j;
    }
    // An e without digits after it refuses the whole text instead of being ignored.
    if (j >= t.size() || !IsDigit(t[j])) return std::nullopt;
    while (j < t.size() && IsDigit(t[j])) {
      // Saturate: beyond this every value is out of range anyway.
      if (exponent < 1000000000LL) exponent = exponent * 10 + (t[j] - '0');
      ++j;
    }
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  if (exponentNegative) exponent = -exponent;

  // Rebuilt without commas, plus signs or a bare leading point: ".5" becomes "0.5e0" and
  // "1,000.25E+3" becomes "1000.25e3".
  out.canonical = intDigits.empty() ? std::string("0") : intDigits;
  if (!fracDigits.empty()) out.canonical += "." + fracDigits;
  out.canonical += "e" + std::to_string(exponent);

  size_t firstNonZero = intDigits.find_first_not_of('0');
  if (firstNonZero != std::string::npos) {
    out.allZero = false;
    // "1,234.5e-2" has four digits before the point and exponent -2, giving 2, which fits 12.345.
    out.magnitude = static_cast<long long>(intDigits.size() - firstNonZero) + exponent;
  } else {
    size_t fracNonZero = fracDigits.find_first_not_of('0');
    if (fracNonZero != std::string::npos) {
      out.allZero = false;
      // 0.001 has its first non-zero digit at index 2, giving -2; 0.5 gives 0.
      out.magnitude = -static_cast<long long>(fracNonZero) + exponent;
    }
  }
  return out;
}

template <typename Real>
std::optional<Real> ParseReal(std::string_view text) {
  std::string_view t = Trim(text);
  {
    std::string_view word = t;
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
      negative = word[0] == '-';
      word.remove_prefix(1);
    }
    // Only the full word is known, with or without a sign; "inf" goes on to ScanReal and is
    // refused.
    if (EqualsNoCase(word, "infinity")) {
      Real inf = std::numeric_limits<Real>::infinity();
      return negative ? -inf : inf;
    }
    // Compared with any sign still in place, so "-nan" does not match and is refused by ScanReal.
    if (EqualsNoCase(t, "nan")) return std::numeric_limits<Real>::quiet_NaN();
  }
  std::optional<RealText> scanned = ScanReal(t);
  if (!scanned) return std::nullopt;
  const std::string& s = scanned->canonical;
  Real value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // from_chars reports the same error at both ends of the range, so the magnitude decides: for
  // double, 1e400 has 401 and is refused, while 1e-400 has -399 and becomes 0.
  if (ec == std::errc::result_out_of_range) {
    if (!scanned->allZero && scanned->magnitude > 0) return std::nullopt;  // too large
    value = Real(0);                                                       // too small
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  if (std::isinf(value)) return std::nullopt;
  // The sign is applied last, so "-0" gives negative zero.
  return scanned->negative ? -value : value;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text); }

std::optional<bool> ParseBool(std::string_view text) {
  std::string_view t = Trim(text);
  if (EqualsNoCase(t, "true")) return true;
  if (EqualsNoCase(t, "false")) return false;
  return std::nullopt;
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

}  // namespace services
