// The price division in 64-bit significands, on integers only.
#include "conversion/ExtendedArithmetic.h"

namespace marrowick {

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// x / 2^shift rounded to an integer, ties to even; shift at least 1.
std::uint64_t ShiftRightRounded(std::uint64_t x, int shift) {
    if (shift > 64) return 0;
    if (shift == 64) return x > kTopBit ? 1 : 0;  // exactly one half goes to the even 0
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t rest = x & ((half << 1) - 1);
    const std::uint64_t result = x >> shift;
    return result + (static_cast<std::uint64_t>(rest > half) |
                     (static_cast<std::uint64_t>(rest == half) & result));
}

}  // namespace

ExtendedValue ExtendedFromInt32(std::int32_t value) {
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (magnitude == 0) return {};
    const int leadingZeros = std::countl_zero(std::uint64_t{magnitude});
    return {std::uint64_t{magnitude} << leadingZeros, 63 - leadingZeros, value < 0};
}

ExtendedValue ExtendedFromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biasedExponent == 0) {
        if (fraction == 0) return {0, 0, negative};
        // Subnormal: fraction * 2^-1074.
        const int leadingZeros = std::countl_zero(fraction);
        return {fraction << leadingZeros, -1011 - leadingZeros, negative};
    }
    return {(fraction | (std::uint64_t{1} << 52)) << 11, biasedExponent - 1023, negative};
}

ExtendedValue MultiplyRounded(ExtendedValue value, std::uint64_t factor) {
    if (value.significand == 0) return value;
    // 64 x 64 -> 128-bit product from 32-bit halves.
    const std::uint64_t a0 = value.significand & 0xFFFF'FFFFu;
    const std::uint64_t a1 = value.significand >> 32;
    const std::uint64_t b0 = factor & 0xFFFF'FFFFu;
    const std::uint64_t b1 = factor >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFF'FFFFu) + (p10 & 0xFFFF'FFFFu);
    const std::uint64_t low = (middle << 32) | (p00 & 0xFFFF'FFFFu);
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    // The product is at least 2^63 since the significand is normalised.
    if (high == 0) return {low, value.exponent, value.negative};
    const int leadingZeros = std::countl_zero(high);
    std::uint64_t top = high;
    std::uint64_t rest = low;
    if (leadingZeros != 0) {
        top = (high << leadingZeros) | (low >> (64 - leadingZeros));
        rest = low << leadingZeros;
    }
    std::int32_t exponent = value.exponent + 64 - leadingZeros;
    top += static_cast<std::uint64_t>(rest > kTopBit) |
           (static_cast<std::uint64_t>(rest == kTopBit) & top);
    if (top == 0) {  // carried out of 64 bits
        top = kTopBit;
        ++exponent;
    }
    return {top, exponent, value.negative};
}

std::uint64_t RoundToInteger(ExtendedValue value) {
    if (value.significand == 0) return 0;
    return ShiftRightRounded(value.significand, 63 - value.exponent);
}

double RoundToDouble(ExtendedValue value) {
    const std::uint64_t sign = value.negative ? kTopBit : 0;
    constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;
    std::uint64_t bits = 0;
    if (value.significand == 0) {
        bits = 0;
    } else if (value.exponent > 1023) {
        bits = kInfinity;
    } else if (value.exponent >= -1022) {
        // The rounded 53-bit significand carries the implicit bit into the
        // exponent field; a carry out of it raises the exponent, up to infinity.
        bits = (static_cast<std::uint64_t>(value.exponent + 1022) << 52) +
               ShiftRightRounded(value.significand, 11);
    } else {
        // Subnormal: the fraction is the significand scaled to units of 2^-1074;
        // rounding up to 2^52 gives the smallest normal number's pattern.
        bits = ShiftRightRounded(value.significand, -1011 - value.exponent);
    }
    return std::bit_cast<double>(bits | sign);
}

}  // namespace marrowick
