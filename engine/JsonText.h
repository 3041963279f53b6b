#pragma once
// Parsing of JSON documents written by people or tools outside the program
// (levels, templates, settings, ads files, gesture sets, preferences).
//
// The parser's own failures come in several kinds (syntax, a number beyond
// double range, ...); this turns every one into a line and a reason, and also
// refuses documents nested so deeply that walking them (building objects,
// copying, printing) could run out of stack.
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace rb {

// Deepest nesting of arrays and objects a document may have. The shipped data
// stays below 20; a hand-written level has no reason to come near this.
inline constexpr int kMaxJsonDepth = 256;

struct JsonTextError {
  enum class Kind { Syntax, NumberRange, Depth, Other };
  Kind kind = Kind::Other;
  size_t line = 0;     // 1-based line of the fault, 0 when not known
  std::string detail;  // what is wrong, without the file name or line
  // "line N: invalid JSON: detail" for syntax errors, "line N: detail" otherwise
  // (without the line when it is not known).
  std::string Describe() const;
};

// Parses `text` as one JSON document. On failure `out` is left unchanged and
// `error` says where and why.
bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error);

// True when `s` is valid UTF-8, which every string put into a JSON output must be.
bool IsValidUtf8(std::string_view s);

// 1-based line of byte `offset` in `text`.
size_t LineOfOffset(std::string_view text, size_t offset);

// ---- Numbers from outside data, checked against the type that receives them.
// Each returns an empty string on success, else the reason (and leaves `out`).

// Whole numbers: JSON integers, or floats with no fractional part (1e3), that
// fit in T. Anything else is refused instead of wrapping or being undefined.
template <class T>
std::string JsonToInteger(const nlohmann::json& j, T& out) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  using L = std::numeric_limits<T>;
  const auto outside = [&](const std::string& shown) {
    return "value " + shown + " is outside the range of this field (" + std::to_string(L::min()) + " to " +
           std::to_string(L::max()) + ")";
  };
  if (j.is_number_unsigned()) {
    const auto v = j.get<unsigned long long>();
    if (v > static_cast<unsigned long long>(L::max())) return outside(std::to_string(v));
    out = static_cast<T>(v);
    return {};
  }
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if ((L::is_signed ? v < static_cast<long long>(L::min()) : v < 0) ||
        (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(L::max())))
      return outside(std::to_string(v));
    out = static_cast<T>(v);
    return {};
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return "a whole number was expected, got " + j.dump();
    // [lo, hi) holds exactly the doubles that convert to T without overflow.
    const double hi = std::ldexp(1.0, L::digits);
    const double lo = L::is_signed ? -hi : 0.0;
    if (!(d >= lo && d < hi)) return outside(j.dump());
    out = static_cast<T>(d);
    return {};
  }
  return "a whole number was expected, got " + std::string(j.type_name());
}

// Numbers for a float or double field; a double beyond float range is refused
// (converting it would be undefined).
template <class T>
std::string JsonToFloating(const nlohmann::json& j, T& out) {
  static_assert(std::is_floating_point_v<T>);
  if (!j.is_number()) return "a number was expected, got " + std::string(j.type_name());
  const double d = j.get<double>();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
    return "value " + j.dump() + " is too large for this field (a " +
           (sizeof(T) == sizeof(float) ? std::string("single") : std::string("double")) + "-precision number)";
  out = static_cast<T>(d);
  return {};
}

}  // namespace rb
