#pragma once

// A price from its month value and base unit, and its six-decimal text.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/PriceDigits.h"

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
    std::string_view Of(std::int32_t value, PriceTextBuffer& buffer) const {
        return Of(value, buffer.data() + buffer.size(), buffer);
    }
    // The same, written to end at `shortEnd`, behind kShortPriceText bytes
    // of room, where it is a price below 100, and into `buffer` otherwise:
    // a run's twelve prices of a row then share a few cache lines.
    static constexpr std::size_t kShortPriceText = 16;
    std::string_view Of(std::int32_t value, char* shortEnd, PriceTextBuffer& buffer) const {
        if constexpr (std::endian::native == std::endian::little) {
            // Below 100, as nearly every price of a table is: in line.
            const std::uint64_t millionths =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) * millionthsPerValue_;
            if (millionthsPerValue_ != 0 && value >= 0 && millionths < 100'000'000) {
                return PutPriceBelowHundred(millionths, shortEnd);
            }
        }
        return OfAny(value, buffer);
    }

  private:
    std::string_view OfAny(std::int32_t value, PriceTextBuffer& buffer) const;

    std::int32_t baseUnit_;
    std::uint32_t millionthsPerValue_;  // 40,000 / the base unit; 0 when that is no integer
};

}  // namespace marrowick
