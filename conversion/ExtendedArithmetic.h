#pragma once

// The price division in 64-bit significands, on integers only, so that prices
// do not depend on the compiler's long double.

#include <bit>
#include <cstdint>

namespace marrowick {

// A number in the 80-bit extended format: sign, 64-bit significand with an
// explicit integer bit, binary exponent. The operations below round to
// nearest, ties to even, using integer arithmetic only, so prices and their
// texts come out the same whatever the compiler's long double is. The
// exponent is not limited to 15 bits: the values of a conversion stay far
// inside the format's range, so overflow and underflow are not modelled.
struct ExtendedValue {
    std::uint64_t significand = 0;  // bit 63 set, or 0 for a zero
    std::int32_t exponent = 0;      // magnitude = significand * 2^(exponent - 63)
    bool negative = false;
};

// Exact.
ExtendedValue ExtendedFromInt32(std::int32_t value);
// Exact; `value` must be finite (a NaN or an infinity has no ExtendedValue).
ExtendedValue ExtendedFromDouble(double value);

// value / divisor rounded to a 64-bit significand; the sign is the value's.
// divisor: 1 to 2^31 (the magnitude of any 32-bit base unit).
inline ExtendedValue DivideRounded(ExtendedValue value, std::uint32_t divisor);
// The same for a divisor known when compiling, which needs only multiplications.
template <std::uint32_t Divisor>
ExtendedValue DivideRounded(ExtendedValue value);

// value * factor rounded to a 64-bit significand; factor at least 1.
ExtendedValue MultiplyRounded(ExtendedValue value, std::uint64_t factor);

// The magnitude rounded to an integer, ties to even; it must be below 2^63.
std::uint64_t RoundToInteger(ExtendedValue value);

// The nearest double, ties to even; subnormal results are rounded once, too
// large ones become an infinity. A zero keeps its sign.
double RoundToDouble(ExtendedValue value);

namespace extended_detail {

// One step of a long division by a divisor known only when running:
// floor(dividend / divisor) for a dividend below 2^63 whose quotient is below
// 2^32, with the remainder. A hardware 64-bit division is slow on common
// processors, so the quotient is estimated in double precision (off by less
// than 2^-19, so the truncated estimate is within one) and corrected exactly.
class RuntimeDivisor {
  public:
    explicit RuntimeDivisor(std::uint32_t divisor)
        : divisor_(divisor), reciprocal_(1.0 / static_cast<double>(divisor)) {}
    std::uint32_t Value() const { return divisor_; }
    std::uint64_t Step(std::uint64_t dividend, std::uint64_t& remainder) const {
        const double estimate =
            static_cast<double>(static_cast<std::int64_t>(dividend)) * reciprocal_;
        auto quotient = static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate));
        // In [-divisor, 2 * divisor): the estimate may be one too large or too small.
        auto rest = static_cast<std::int64_t>(dividend - quotient * divisor_);
        if (rest < 0) {
            --quotient;
            rest += divisor_;
        } else if (rest >= static_cast<std::int64_t>(divisor_)) {
            ++quotient;
            rest -= divisor_;
        }
        remainder = static_cast<std::uint64_t>(rest);
        return quotient;
    }

  private:
    std::uint32_t divisor_;
    double reciprocal_;
};

// The same step for a divisor known when compiling: the compiler turns the
// division into multiplications.
template <std::uint32_t Divisor>
struct ConstantDivisor {
    static constexpr std::uint32_t Value() { return Divisor; }
    static std::uint64_t Step(std::uint64_t dividend, std::uint64_t& remainder) {
        remainder = dividend % Divisor;
        return dividend / Divisor;
    }
};

template <class Divisor>
ExtendedValue Divide(ExtendedValue value, const Divisor& divisor) {
    if (value.significand == 0) return value;
    // Scale the dividend by 2^shift so that the quotient has exactly 64 bits:
    // with the divisor's top bit aligned to bit 63, a significand below it
    // needs one more bit. shift is 0 to 31 for divisors up to 2^31.
    const std::uint32_t d = divisor.Value();
    const auto width = static_cast<int>(std::bit_width(d));
    const std::uint64_t alignedDivisor = std::uint64_t{d} << (64 - width);
    const int shift = width - (value.significand >= alignedDivisor ? 1 : 0);
    // Long division of the 96-bit dividend in two steps of 32 quotient bits;
    // both steps' dividends are below 2^63, the second one below d * 2^32.
    std::uint64_t remainder = 0;
    const std::uint64_t upperQuotient = divisor.Step(value.significand >> (32 - shift), remainder);
    const std::uint64_t middle = (remainder << 32) | ((value.significand << shift) & 0xFFFF'FFFFu);
    std::uint64_t quotient = (upperQuotient << 32) | divisor.Step(middle, remainder);
    std::int32_t exponent = value.exponent - shift;
    // Round to nearest, ties to even (a tie cannot actually occur: the
    // scaled dividend has more factors of 2 than the divisor).
    const std::uint64_t twiceRemainder = remainder * 2;
    quotient += static_cast<std::uint64_t>(twiceRemainder > d) |
                (static_cast<std::uint64_t>(twiceRemainder == d) & quotient);
    if (quotient == 0) {  // carried out of 64 bits
        quotient = std::uint64_t{1} << 63;
        ++exponent;
    }
    return {quotient, exponent, value.negative};
}

}  // namespace extended_detail

inline ExtendedValue DivideRounded(ExtendedValue value, std::uint32_t divisor) {
    return extended_detail::Divide(value, extended_detail::RuntimeDivisor(divisor));
}

template <std::uint32_t Divisor>
ExtendedValue DivideRounded(ExtendedValue value) {
    static_assert(Divisor >= 1 && Divisor <= (std::uint32_t{1} << 31));
    return extended_detail::Divide(value, extended_detail::ConstantDivisor<Divisor>{});
}

}  // namespace marrowick
