// A price from its month value and base unit, and its six-decimal text.
#include "conversion/Price.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/ExtendedArithmetic.h"
#include "conversion/Failures.h"
#include "conversion/IntegerText.h"
#include "conversion/PriceDigits.h"

namespace marrowick {

namespace {

constexpr std::uint64_t kTenToThe17 = 100'000'000'000'000'000u;

// value / 10^d rounded, 1 <= d <= 9: a constant divisor per case, so each
// division becomes multiplications.
ExtendedValue DivideByPowerOfTen(ExtendedValue value, int d) {
    switch (d) {
        case 1:
            return DivideRounded<10>(value);
        case 2:
            return DivideRounded<100>(value);
        case 3:
            return DivideRounded<1'000>(value);
        case 4:
            return DivideRounded<10'000>(value);
        case 5:
            return DivideRounded<100'000>(value);
        case 6:
            return DivideRounded<1'000'000>(value);
        case 7:
            return DivideRounded<10'000'000>(value);
        case 8:
            return DivideRounded<100'000'000>(value);
        default:
            return DivideRounded<1'000'000'000>(value);
    }
}

template <std::uint64_t Divisor>
std::uint64_t DivideHalfUp(std::uint64_t t) {
    return (t + Divisor / 2) / Divisor;
}

// The digits d0 ... d18 (t written with 19 digits) rounded half up after
// digit scale + 7, as one number: the integer part and six decimals.
// scale <= 11; at 11 nothing is dropped.
std::uint64_t KeepSixDecimals(std::uint64_t t, int scale) {
    switch (scale) {
        case 0:
            return DivideHalfUp<100'000'000'000u>(t);
        case 1:
            return DivideHalfUp<10'000'000'000u>(t);
        case 2:
            return DivideHalfUp<1'000'000'000u>(t);
        case 3:
            return DivideHalfUp<100'000'000u>(t);
        case 4:
            return DivideHalfUp<10'000'000u>(t);
        case 5:
            return DivideHalfUp<1'000'000u>(t);
        case 6:
            return DivideHalfUp<100'000u>(t);
        case 7:
            return DivideHalfUp<10'000u>(t);
        case 8:
            return DivideHalfUp<1'000u>(t);
        case 9:
            return DivideHalfUp<100u>(t);
        case 10:
            return DivideHalfUp<10u>(t);
        default:
            return t;
    }
}

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the two digits of `pair` (below 100) just before `end`.
char* PutPair(char* end, std::uint64_t pair) {
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
    return end;
}

// Magnitudes of 10^12 and more (never computed, but any double is accepted):
// at such scales nothing is left to round, and every digit after the
// nineteen of t is written as 0.
std::string_view FormatLargeMagnitude(bool negative, std::uint64_t t, int scale,
                                      PriceTextBuffer& buffer) {
    std::array<char, 19> digits{};
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        *it = static_cast<char>('0' + t % 10);
        t /= 10;
    }
    const auto digit = [&digits](int index) {
        return index < 19 ? digits[static_cast<std::size_t>(index)] : '0';
    };
    char* p = buffer.data();
    if (negative) *p++ = '-';
    for (int i = digits[0] == '0' ? 1 : 0; i <= scale + 1; ++i) *p++ = digit(i);
    *p++ = '.';
    for (int i = scale + 2; i <= scale + 7; ++i) *p++ = digit(i);
    return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
}

// The text of `kept`, the price's integer part and six decimals as one
// number, written so that it ends at the end of `buffer`.
std::string_view PutPriceDigits(bool negative, std::uint64_t kept, PriceTextBuffer& buffer) {
    char* const end = buffer.data() + buffer.size();
    // Below 10,000 (every price a table gives over a base unit of 1 or
    // more): the last eight digits in one register, the point put in after
    // the units digit, the rest in front.
    if constexpr (std::endian::native == std::endian::little) {
        if (kept < 10'000'000'000u) {
            // Below 100 there are no hundreds to take off first.
            const std::uint64_t hundreds = kept < 100'000'000 ? 0 : kept / 100'000'000;
            char* p = end - PutPriceBelowHundred(kept - hundreds * 100'000'000, end).size();
            // The hundreds in front: the tens digit the rest leaves off is then a 0.
            if (hundreds > 0 && p == end - 8) *--p = '0';
            if (hundreds >= 10) {
                p = PutPair(p, hundreds);
            } else if (hundreds > 0) {
                *--p = static_cast<char>('0' + hundreds);
            }
            if (negative) *--p = '-';
            return {p, static_cast<std::size_t>(end - p)};
        }
    }
    std::uint64_t integerPart = kept / 1'000'000;
    const std::uint64_t decimals = kept % 1'000'000;
    char* p = PutPair(end, decimals % 100);
    p = PutPair(p, decimals / 100 % 100);
    p = PutPair(p, decimals / 10'000);
    *--p = '.';
    while (integerPart >= 100) {
        p = PutPair(p, integerPart % 100);
        integerPart /= 100;
    }
    if (integerPart >= 10) {
        p = PutPair(p, integerPart);
    } else {
        *--p = static_cast<char>('0' + integerPart);
    }
    if (negative) *--p = '-';
    return {p, static_cast<std::size_t>(end - p)};
}

}  // namespace

double ComputePrice(std::string_view baseUnitText, std::string_view valueText) {
    const std::int32_t base = ParseIntegerText(baseUnitText);  // its failure comes first
    return ComputePrice(base, ParseIntegerText(valueText));
}

double ComputePrice(std::int32_t base, std::int32_t value) {
    if (base == 0) {
        throw PriceArithmeticError(value == 0 ? "Invalid floating point operation"
                                              : "Floating point division by zero");
    }
    ExtendedValue quotient = DivideRounded<25>(ExtendedFromInt32(value));
    const std::uint32_t baseMagnitude =
        base < 0 ? 0u - static_cast<std::uint32_t>(base) : static_cast<std::uint32_t>(base);
    quotient = DivideRounded(quotient, baseMagnitude);
    quotient.negative = quotient.negative != (base < 0);  // 0 / -100 is -0
    return RoundToDouble(quotient);
}

// NaNs and infinities never come from ComputePrice; they are written as
// "NAN" and "INF", with the minus sign when the sign bit is set.
std::string_view FormatPrice(double price, PriceTextBuffer& buffer) {
    const bool negative = std::signbit(price);
    if (!std::isfinite(price)) {
        char* p = buffer.data();
        if (negative) *p++ = '-';
        for (const char c : std::string_view(std::isnan(price) ? "NAN" : "INF")) *p++ = c;
        return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
    }
    // The shortcut for magnitudes below 10^6, which every computed price has.
    // Let X be the magnitude times 10^6, exactly. The digit algorithm below
    // yields N = floor(t / 10^(11 - scale) + 1/2) for its integer t, and t is
    // close to X * 10^(11 - scale):
    // - scale is at most 5 here, so 10^(11 - scale) is at least 10^6;
    // - the scaled magnitude comes from at most two rounded divisions and one
    //   rounded multiplication, each off by a factor of at most 1 + 2^-64,
    //   and stays below 16, so a * 10^17 is below 1.6 * 10^18 < 2^61 and is
    //   off by less than 2^61 * 3.01 * 2^-64 < 0.38 before it is rounded to
    //   the integer t, which adds at most 1/2;
    // so t / 10^(11 - scale) is within 0.88 * 10^-6 of X.
    // Here y = magnitude * 10^6 in double precision: y < 2^40, so y is within
    // half an ulp, 2^-14, of X. For any integer k, if the computed y - k is
    // below 0.375 in magnitude, so is the exact difference (rounding is
    // monotonic and 0.375 is a double). Then X is within 0.375 + 2^-14 of k,
    // t / 10^(11 - scale) within 0.3761 of k, more than 0.12 away from the
    // half-way points k - 1/2 and k + 1/2, and N = k: the digits of k are the
    // text. Otherwise (X near a half-way point) the digit algorithm decides.
    const double magnitude = std::fabs(price);
    if (magnitude < 1e6) {
        const double y = magnitude * 1e6;
        const auto k = static_cast<std::uint64_t>(y + 0.5);
        const double distance = y - static_cast<double>(k);
        if (distance < 0.375 && distance > -0.375) return PutPriceDigits(negative, k, buffer);
    }

    ExtendedValue a = ExtendedFromDouble(price);
    a.negative = false;
    // Scale a to below 16 by powers of ten. For a computed price d is at most
    // 7, so the cap at 10^9 (exactly divisible in one step) only matters for
    // magnitudes of 2^34 and more, which then take several rounded steps.
    int scale = 0;
    constexpr std::uint64_t kTenAsSignificand = std::uint64_t{10} << 60;
    if (a.exponent > 3 || (a.exponent == 3 && a.significand >= kTenAsSignificand)) {
        for (;;) {
            const int d = std::min(a.exponent * 19728 / 65536, 9);
            if (d == 0) break;
            scale += d;
            a = DivideByPowerOfTen(a, d);
        }
    }
    // Below 1.6 * 10^18: the lead digit d0 is 0 or 1, then 18 digits.
    const std::uint64_t t = RoundToInteger(MultiplyRounded(a, kTenToThe17));
    if (scale > 11) return FormatLargeMagnitude(negative, t, scale, buffer);
    return PutPriceDigits(negative, KeepSixDecimals(t, scale), buffer);
}

std::string_view PriceText(std::int32_t base, std::int32_t value, PriceTextBuffer& buffer) {
    // The text is the price in millionths rounded half up, and the price is
    // value / (25 * base): the exact millionths are X = value * 40,000 / base.
    // The double in between is within a relative 1.2e-16 of the price (two
    // roundings to 64 bits, one to 53) and FormatPrice's millionths within
    // 0.9e-6 of the double's (see there): for X below 2^36 the text's
    // millionths are within 1e-5 of X, so they are X rounded half up
    // whenever X is more than 2^-12 from a half. Only such quotients, of a
    // value of 0 or more over a positive base unit, are taken here; every
    // other one takes the double.
    if (value >= 0 && base > 0) {
        const std::uint64_t divisor = static_cast<std::uint32_t>(base);
        const std::uint64_t scaled = static_cast<std::uint64_t>(value) * 40'000;  // below 2^47
        const std::uint64_t whole = scaled / divisor;
        const std::uint64_t twiceRest = scaled % divisor * 2;
        // X's distance from the half is fromHalf / (2 * divisor).
        const std::uint64_t fromHalf =
            twiceRest > divisor ? twiceRest - divisor : divisor - twiceRest;
        if (whole < (std::uint64_t{1} << 36) && fromHalf * 2048 >= divisor) {
            return PutPriceDigits(false, whole + (twiceRest > divisor ? 1 : 0), buffer);
        }
    }
    return FormatPrice(ComputePrice(base, value), buffer);
}

PriceTexts::PriceTexts(std::int32_t baseUnit) noexcept
    : baseUnit_(baseUnit),
      millionthsPerValue_(baseUnit > 0 && 40'000 % baseUnit == 0
                              ? static_cast<std::uint32_t>(40'000 / baseUnit)
                              : 0) {}

std::string_view PriceTexts::OfAny(std::int32_t value, PriceTextBuffer& buffer) const {
    // The millionths value * 40,000 / base unit are exact: nothing to round,
    // and below 2^36 the text PriceText would give (see there).
    if (millionthsPerValue_ != 0 && value >= 0) {
        const std::uint64_t millionths = static_cast<std::uint64_t>(value) * millionthsPerValue_;
        if (millionths < (std::uint64_t{1} << 36)) return PutPriceDigits(false, millionths, buffer);
    }
    return PriceText(baseUnit_, value, buffer);
}

std::string FormatPrice(double price) {
    PriceTextBuffer buffer;
    return std::string(FormatPrice(price, buffer));
}

}  // namespace marrowick
