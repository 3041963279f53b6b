// Strict text-to-value parsing in the invariant form the remote settings use.
//
// The remote store keeps every value as text; these parsers decide what counts
// as a valid integer, boolean or real number, so that a malformed value falls
// back to the caller's default instead of being half read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace services {

// White space as number parsing sees it: tab, line feed, vertical tab,
// form feed, carriage return and space.
bool IsParseSpace(char c);

// Decimal integers: optional surrounding white space and one leading sign;
// no decimal point, digit grouping or exponent. Out-of-range values fail.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);

// The words true and false in any letter case, optional surrounding white space.
std::optional<bool> ParseBool(std::string_view text);

// Real numbers: optional surrounding white space, one leading sign, digits with
// ',' as a digit-group separator in the integer part, '.' as the decimal
// point, an optional exponent (e or E, optional sign, digits), or the words
// Infinity (signed) and NaN in any letter case. A finite text too large for
// the type fails; one too small for it reads as a signed zero.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

}  // namespace services
