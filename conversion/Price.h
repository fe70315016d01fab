#pragma once

// A price from its month value and base unit, and its six-decimal text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace marrowick {

// value / 25 / base unit, each quotient rounded to a 64-bit significand
// (the 80-bit extended format), then rounded to a double; ties to even.
// Computed with integers, so the result does not depend on the compiler's
// long double. The base-unit text is converted first. Throws
// IntegerTextError, or PriceArithmeticError for a base unit of 0.
double ComputePrice(std::string_view baseUnitText, std::string_view valueText);

// The same with both converted, as a run has them: it converts its base-unit
// text once, at its first price, since the text cannot change during the
// run. Throws only for a base unit of 0.
double ComputePrice(std::int32_t baseUnit, std::int32_t value);

// The price with exactly six decimals, "." as the point, a "-" whenever the
// sign bit is set; digits rounded first to 17 decimals of the scaled
// magnitude (ties to even) and then to six (half up). Locale-independent.
std::string FormatPrice(double price);

// Room for the text of any double: a sign, 309 integer digits, the point and
// six decimals.
inline constexpr std::size_t kPriceTextCapacity = 320;
using PriceTextBuffer = std::array<char, kPriceTextCapacity>;

// FormatPrice's text, written into `buffer` without allocating; the result
// views part of `buffer`.
std::string_view FormatPrice(double price, PriceTextBuffer& buffer);

// FormatPrice(ComputePrice(baseUnit, value), buffer): the same text and the
// same failure, mostly without the double in between.
std::string_view PriceText(std::int32_t baseUnit, std::int32_t value, PriceTextBuffer& buffer);

// PriceText for the values of one base unit, as a run has them: a base unit
// that divides 40,000 makes every exact price a product, worked out once.
class PriceTexts {
  public:
    explicit PriceTexts(std::int32_t baseUnit) noexcept;
    std::string_view Of(std::int32_t value, PriceTextBuffer& buffer) const;

  private:
    std::int32_t baseUnit_;
    std::uint32_t millionthsPerValue_;  // 40,000 / the base unit; 0 when that is no integer
};

}  // namespace marrowick
