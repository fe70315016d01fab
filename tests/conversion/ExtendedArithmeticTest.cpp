// The integer extended arithmetic and the price texts checked against this
// machine's native 80-bit long double, which rounds every step in hardware.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/ExtendedArithmetic.h"
#include "conversion/Price.h"

namespace marrowick {
namespace {

// Each operation of the integer arithmetic is run on random operands and compared with the same
// step done by the processor in long double. RandomExtended draws the operands, ToLongDouble
// carries them into the native type and SameValue compares the results, sign included. NativePrice
// and NativePriceText repeat the price calculation and its text as independent models for
// ComputePrice and FormatPrice. Tests that lean on native results must first pass the skip macro;
// the quotient step test builds its answers from integers and runs anywhere. Each random test
// starts its own generator from kSeed, so a failure repeats when that test runs alone.
constexpr std::uint64_t kSeed = 0x5EED'2004'0600'1234u;

#if LDBL_MANT_DIG == 64
constexpr bool kNativeExtended = true;
#else
constexpr bool kNativeExtended = false;
#endif

// A processor emulator such as valgrind's may round long double arithmetic
// to 53 bits even where the type has 64; the native results prove nothing then.
bool NativeExtendedRounds64Bits() {
    // Volatile keeps the compiler from folding the sum, which would show the compiler's precision
    // and not that of the machine running the test.
    const volatile long double one = 1.0L;
    // 2^-63 is the lowest bit of a 64-bit significand holding 1.0. With 53 bits the sum rounds
    // back to 1.0 and the comparison below fails.
    const volatile long double lastBit = std::ldexp(1.0L, -63);
    return one + lastBit != one;
}

// A macro and not a function, because GTEST_SKIP returns from the function it is expanded in;
// inside a helper it would leave only the helper and the test would go on. The constant comes
// first, so the probe runs only where the type has 64 bits.
#define SKIP_WITHOUT_NATIVE_EXTENDED()                     \
    if (!kNativeExtended || !NativeExtendedRounds64Bits()) \
    GTEST_SKIP() << "long double arithmetic has no 64-bit significand here"

// Sixty-four bits need at most 16 hexadecimal digits, so the conversion cannot run out of room and
// its error code is not looked at.
std::string Hex(std::uint64_t bits) {
    std::array<char, 17> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), bits, 16);
    return "0x" + std::string(text.data(), result.ptr);
}

// Shows the parts as stored, so that a failing operand can be copied back into a test. The
// exponent is the weight of bit 63: 1.0 is +0x8000000000000000 * 2^(0 - 63).
std::string Describe(ExtendedValue value) {
    return std::string(value.negative ? "-" : "+") + Hex(value.significand) + " * 2^(" +
           std::to_string(value.exponent) + " - 63)";
}

// Exact in both directions: the long double has the same 64-bit significand.
long double ToLongDouble(ExtendedValue value) {
    // The significand is taken as an integer, whose bit 63 weighs 2^63, hence the 63 subtracted
    // from the exponent. The scaling changes only the exponent and so does not round within the
    // ranges drawn here.
    const long double magnitude =
        std::ldexp(static_cast<long double>(value.significand), value.exponent - 63);
    // Negating, unlike subtracting from zero, also turns a zero into -0, which SameValue tells
    // from +0.
    return value.negative ? -magnitude : magnitude;
}

// The sign is compared apart because -0 == +0 holds; a result that lost the sign of a zero would
// otherwise pass.
bool SameValue(ExtendedValue value, long double expected) {
    return std::signbit(expected) == value.negative && ToLongDouble(value) == expected;
}

// Holds a reference, so the generator must outlive it. All draws share one sequence: adding,
// removing or reordering a draw changes every operand after it.
class RandomExtended {
  public:
    explicit RandomExtended(std::mt19937_64& random) : random_(random) {}

    std::uint64_t Bits() { return random_(); }
    // Uniform in [low, high].
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        // The standard fixes the output of mt19937_64 but not that of the distributions, so one
        // seed may give other operands with another standard library.
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }
    // A normalised value; its low bits are sometimes zero, as in the
    // significands that come from integers and doubles.
    ExtendedValue Value(std::int32_t minExponent, std::int32_t maxExponent) {
        // Normalised means that bit 63 is set, so it is forced on.
        std::uint64_t significand = Bits() | (std::uint64_t{1} << 63);
        // One value in four on average loses its lowest 1 to 63 bits. The shift stops at 63 to
        // leave bit 63 standing; a shift by 64 would be undefined.
        if (Between(0, 3) == 0) significand &= ~std::uint64_t{0} << Between(1, 63);
        return {significand, static_cast<std::int32_t>(Between(minExponent, maxExponent)),
                Between(0, 1) == 1};
    }

  private:
    std::mt19937_64& random_;
};

TEST(ExtendedConversionTest, IntegersAndDoublesAreExact) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    // The edges for the sign handling: the magnitude of INT_MIN, 2^31, does not fit an int32, and
    // 0 must come out as +0.
    for (const std::int32_t value : {0, 1, -1, 25, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(SameValue(ExtendedFromInt32(value), static_cast<long double>(value))) << value;
    }
    for (int i = 0; i < 200'000; ++i) {
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(draw.Bits()));
        ASSERT_TRUE(SameValue(ExtendedFromInt32(value), static_cast<long double>(value)))
            << "seed " << kSeed << ", value " << value;
    }
    for (int i = 0; i < 200'000; ++i) {
        // Every finite pattern, subnormals and both zeros included.
        std::uint64_t bits = draw.Bits();
        // The mask clears the 11 exponent bits and keeps the sign and the 52 fraction bits.
        if (i % 4 == 0) bits &= 0x800F'FFFF'FFFF'FFFFu;   // subnormal or zero
        // Only the sign bit survives, which gives +0 or -0.
        if (i % 64 == 1) bits &= std::uint64_t{1} << 63;  // a zero
        const double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value)) continue;
        const ExtendedValue extended = ExtendedFromDouble(value);
        ASSERT_TRUE(SameValue(extended, static_cast<long double>(value)))
            << "seed " << kSeed << ", double " << Hex(bits);
        // Widening loses nothing, so rounding back must return the very same pattern. Comparing
        // bits also tells the two zeros apart.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundToDouble(extended)), bits)
            << "seed " << kSeed << ", double " << Hex(bits);
    }
}

TEST(ExtendedDivisionTest, RuntimeDivisorMatchesNativeDivision) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    constexpr std::uint32_t kTwoTo31 = std::uint32_t{1} << 31;
    constexpr std::array<std::uint32_t, 12> kNamedDivisors = {
        1, 2, 3, 7, 10, 25, 100, 128, 1000, 1'000'000'000, kTwoTo31 - 1, kTwoTo31};
    for (int i = 0; i < 300'000; ++i) {
        const int kind = i % 4;
        // Named divisors come up when i is a multiple of 4, so i / 4 counts through the list.
        // Indexing by i itself would reach only entries 0, 4 and 8 of the twelve.
        const std::uint32_t divisor =
            kind == 0   ? kNamedDivisors[static_cast<std::size_t>(i / 4) % kNamedDivisors.size()]
            : kind == 1 ? static_cast<std::uint32_t>(draw.Between(1, 1000))
            : kind == 2 ? static_cast<std::uint32_t>(draw.Between(1, kTwoTo31))
                        : std::uint32_t{1} << draw.Between(0, 31);
        // Exponents this small stay far from the limits of long double, so only the rounding of
        // the significand is tested.
        const ExtendedValue value = draw.Value(-80, 80);
        const volatile long double dividend = ToLongDouble(value);
        // The divisor converts exactly, so the hardware rounds once, as DivideRounded has to.
        const volatile long double expected = dividend / static_cast<long double>(divisor);
        const ExtendedValue quotient = DivideRounded(value, divisor);
        ASSERT_TRUE(SameValue(quotient, expected))
            << "seed " << kSeed << ": " << Describe(value) << " / " << divisor << " gave "
            << Describe(quotient);
    }
}

// The estimated quotient digit is off by one only when the remainder is close
// to 0 or to the divisor, which random dividends hardly ever give.
TEST(ExtendedDivisionTest, QuotientStepCorrectsItsEstimate) {
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 400'000; ++i) {
        // Half the divisors lie in the top octave, from 2^30 to 2^31; the others may be any from 1
        // up.
        const auto divisor = static_cast<std::uint32_t>(
            i % 2 == 0 ? draw.Between(std::int64_t{1} << 30, std::int64_t{1} << 31)
                       : draw.Between(1, std::int64_t{1} << 31));
        const auto quotient = static_cast<std::uint64_t>(draw.Between(0, 0xFFFF'FFFF));
        const int kind = i % 5;
        // Every choice is below the divisor, as a remainder must be. The fourth kind lies 3 below
        // the largest remainder, 6 for divisor 10; the min stops it at 0 for divisors under 4,
        // where the unsigned subtraction would wrap.
        const std::uint64_t remainder =
            kind == 0   ? 0
            : kind == 1 ? divisor - 1
            : kind == 2 ? divisor / 2
            : kind == 3 ? divisor - 1 - std::min<std::uint64_t>(divisor - 1, 3)
                        : static_cast<std::uint64_t>(draw.Between(0, divisor - 1));
        // The answer is chosen first and the dividend built from it, so no division is needed to
        // know what to expect. The largest case, (2^32 - 1) * 2^31 + 2^31 - 1, is 2^63 - 1 and
        // does not wrap.
        const std::uint64_t dividend = quotient * divisor + remainder;
        if (dividend >= std::uint64_t{1} << 63) continue;
        std::uint64_t gotRemainder = 0;
        const std::uint64_t gotQuotient =
            extended_detail::RuntimeDivisor(divisor).Step(dividend, gotRemainder);
        ASSERT_EQ(gotQuotient, quotient)
            << "seed " << kSeed << ": " << dividend << " / " << divisor;
        ASSERT_EQ(gotRemainder, remainder)
            << "seed " << kSeed << ": " << dividend << " / " << divisor;
    }
}

// The divisor is a template argument so that the compile-time form of DivideRounded is the one
// called. A failed ASSERT leaves only this helper; the caller goes on with its next divisor. The
// generator is passed on by reference, so each divisor meets fresh operands.
template <std::uint32_t Divisor>
void ExpectConstantDivisorMatchesNative(RandomExtended& draw) {
    for (int i = 0; i < 20'000; ++i) {
        const ExtendedValue value = draw.Value(-80, 80);
        const volatile long double dividend = ToLongDouble(value);
        const volatile long double expected = dividend / static_cast<long double>(Divisor);
        ASSERT_TRUE(SameValue(DivideRounded<Divisor>(value), expected))
            << "seed " << kSeed << ": " << Describe(value) << " / " << Divisor;
    }
}

TEST(ExtendedDivisionTest, ConstantDivisorsMatchNativeDivision) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    // 25 is the first divisor of NativePrice, 10 to 10^9 are the powers that NativePriceText may
    // divide by, and 2^31 is the largest divisor tried in these tests.
    ExpectConstantDivisorMatchesNative<25>(draw);
    ExpectConstantDivisorMatchesNative<10>(draw);
    ExpectConstantDivisorMatchesNative<100>(draw);
    ExpectConstantDivisorMatchesNative<1'000>(draw);
    ExpectConstantDivisorMatchesNative<10'000>(draw);
    ExpectConstantDivisorMatchesNative<100'000>(draw);
    ExpectConstantDivisorMatchesNative<1'000'000>(draw);
    ExpectConstantDivisorMatchesNative<10'000'000>(draw);
    ExpectConstantDivisorMatchesNative<100'000'000>(draw);
    ExpectConstantDivisorMatchesNative<1'000'000'000>(draw);
    ExpectConstantDivisorMatchesNative<std::uint32_t{1} << 31>(draw);
}

TEST(ExtendedMultiplicationTest, MatchesNativeMultiplication) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 200'000; ++i) {
        // The scale of the price digits, then factors of any width.
        const int kind = i % 3;
        // The first factor, 10^17, is the one NativePriceText scales by. In the second kind the
        // right shift varies the width and the | 1 rules out zero; the third kind shifts left and
        // so ends in a run of zero bits.
        const std::uint64_t factor = kind == 0   ? 100'000'000'000'000'000u
                                     : kind == 1 ? (draw.Bits() >> draw.Between(0, 63)) | 1
                                                 : (draw.Bits() | std::uint64_t{1} << 63)
                                                       << draw.Between(0, 60);
        const ExtendedValue value = draw.Value(-80, 80);
        const volatile long double operand = ToLongDouble(value);
        // Any 64-bit factor fits the long double significand, so only the product is rounded.
        const volatile long double expected = operand * static_cast<long double>(factor);
        const ExtendedValue product = MultiplyRounded(value, factor);
        ASSERT_TRUE(SameValue(product, expected))
            << "seed " << kSeed << ": " << Describe(value) << " * " << factor << " gave "
            << Describe(product);
    }
}

TEST(ExtendedRoundingTest, ToIntegerTiesGoToEven) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    // 0.5 and 2.5 go down and 1.5 goes up, each to the even neighbour. The last case fills the
    // whole significand, with 2^62 in bit 63 and the half in bit 0.
    const std::array<std::pair<long double, std::uint64_t>, 8> cases = {
        {{0.5L, 0},
         {1.5L, 2},
         {2.5L, 2},
         {0.4999999L, 0},
         {0.75L, 1},
         {3.0L, 3},
         {std::ldexp(1.0L, -70), 0},
         {std::ldexp(1.0L, 62) + 0.5L, std::uint64_t{1} << 62}}};
    for (const auto& [value, expected] : cases) {
        int exponent = 0;
        // frexp gives a fraction in [0.5, 1), so scaling by 2^64 sets bit 63, and the exponent
        // drops by one to match. 1.5 is 0.75 * 2^1, which becomes 0xC000000000000000 with exponent
        // 0.
        const long double fraction = std::frexp(value, &exponent);
        const ExtendedValue extended{static_cast<std::uint64_t>(std::ldexp(fraction, 64)),
                                     exponent - 1, false};
        ASSERT_TRUE(SameValue(extended, value));
        EXPECT_EQ(RoundToInteger(extended), expected) << static_cast<double>(value);
    }
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 200'000; ++i) {
        // With exponents up to 62 the rounded result is at most 2^63 and fits the unsigned return
        // type.
        ExtendedValue value = draw.Value(-3, 62);
        value.negative = false;
        if (i % 2 == 0 && value.exponent >= 0 && value.exponent < 62) {
            // An exact half: one bit below the units, none under it.
            const int unitsBit = 63 - value.exponent;
            // Clears everything below the units bit before the half is set. With exponent 1 the
            // units are bit 62 and the half is bit 61, so 2.5 is 0xA000000000000000.
            value.significand &= ~std::uint64_t{0} << unitsBit;
            value.significand |= std::uint64_t{1} << (unitsBit - 1);
        }
        // nearbyint follows the current rounding mode, which by default sends ties to even.
        const long double expected = std::nearbyint(ToLongDouble(value));
        ASSERT_EQ(RoundToInteger(value), static_cast<std::uint64_t>(expected))
            << "seed " << kSeed << ": " << Describe(value);
    }
}

TEST(ExtendedRoundingTest, ToDoubleMatchesNativeConversion) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 300'000; ++i) {
        // Prices, subnormal results, overflow to infinity, any normal double.
        constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kExponents = {
            {{-40, 30}, {-1100, -1015}, {1015, 1030}, {-1022, 1023}}};
        // Below 2^-1022 the results are subnormal, below 2^-1075 they round to zero, and from
        // 2^1024 on they are infinite.
        const auto& [low, high] = kExponents[static_cast<std::size_t>(i % 4)];
        ExtendedValue value = draw.Value(low, high);
        // A double keeps 53 of the 64 bits. The 11 dropped ones, mask 0x7FF, are set to 0x400,
        // exactly half a unit of the last kept bit. As 3 and 4 share no factor, ties occur in all
        // four exponent ranges.
        if (i % 3 == 0) {
            // Exactly halfway between two doubles (where the value is normal).
            value.significand = (value.significand & ~std::uint64_t{0x7FF}) | 0x400;
        }
        const volatile long double extended = ToLongDouble(value);
        const volatile double expected = static_cast<double>(extended);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundToDouble(value)),
                  std::bit_cast<std::uint64_t>(static_cast<double>(expected)))
            << "seed " << kSeed << ": " << Describe(value);
    }
    EXPECT_TRUE(std::signbit(RoundToDouble({0, 0, true})));
    EXPECT_FALSE(std::signbit(RoundToDouble({0, 0, false})));
}

// value / 25 / base with every step rounded by the hardware.
double NativePrice(std::int32_t value, std::int32_t base) {
    // Volatile makes each quotient a stored, rounded 64-bit result, so the two divisions cannot be
    // merged into one by 25 * base, which may round differently. The base must not be zero.
    volatile long double quotient = static_cast<long double>(value);
    quotient = quotient / 25.0L;
    quotient = quotient / static_cast<long double>(base);
    const volatile double price = static_cast<double>(quotient);
    return price;
}

// The digit algorithm step by step, with native long doubles and a digit
// array, for magnitudes below 10^10 (so every power of ten is below 2^32).
std::string NativePriceText(double price) {
    volatile long double a = std::fabs(static_cast<long double>(price));
    int scale = 0;
    // After scaling, digits[scale + 1] is the units digit. Magnitudes below 10 need no scaling and
    // keep scale at 0.
    if (a >= 10.0L) {
        for (;;) {
            int exponent = 0;
            std::frexp(static_cast<long double>(a), &exponent);
            // exponent - 1 is the binary logarithm rounded down, and 19728 / 65536 lies just below
            // log10(2), so d never overshoots and a stays at least 1. For 1234.5 it is 10 * 19728
            // / 65536 = 3, leaving 1.2345, and the next round gives 0.
            const int d = (exponent - 1) * 19728 / 65536;
            if (d == 0) break;
            scale += d;
            long double power = 1.0L;
            for (int i = 0; i < d; ++i) power *= 10.0L;
            a = a / power;
        }
    }
    const volatile long double scaled = a * 1e17L;
    auto t = static_cast<std::uint64_t>(std::nearbyint(static_cast<long double>(scaled)));
    // Plain arrays and no string appends: this runs a million times in
    // unoptimised builds too.
    int digits[19] = {};
    // The loop can stop with a anywhere below 16, since 3 * 19728 / 65536 is 0. So 12.0 gives 1.2
    // * 10^18, whose leading 1 goes into digits[0]; nothing larger than 1 can occur there.
    if (t >= 1'000'000'000'000'000'000u) {
        t -= 1'000'000'000'000'000'000u;
        digits[0] = 1;
    }
    for (int i = 18; i >= 1; --i) {
        digits[i] = static_cast<int>(t % 10);
        t /= 10;
    }
    // The index of the sixth decimal: the units digit is at scale + 1. Magnitudes below 10^10 keep
    // scale at 9 or less, so n + 1 stays inside the array.
    const int n = scale + 7;
    // Decides by the first dropped digit alone, so a decimal half goes up, unlike the binary steps
    // before it.
    if (digits[n + 1] >= 5) {
        // Carries leftwards through nines. For 9.9999996 the digits at 7 down to 1 all become 0
        // and digits[0] becomes 1, giving 10.000000; the test for i == 0 ends the carry at the
        // array's start.
        for (int i = n;; --i) {
            if (++digits[i] < 10 || i == 0) break;
            digits[i] = 0;
        }
    }
    char text[32];
    int length = 0;
    // Taken from the sign bit, so -0 and tiny negative prices print as -0.000000.
    if (std::signbit(price)) text[length++] = '-';
    // Leaves out an empty leading place, decided after the carry may have filled it. The units
    // digit at n - 6 is always written, so prices below one start with 0.
    for (int i = digits[0] == 0 ? 1 : 0; i <= n - 6; ++i)
        text[length++] = static_cast<char>('0' + digits[i]);
    text[length++] = '.';
    for (int i = n - 5; i <= n; ++i) text[length++] = static_cast<char>('0' + digits[i]);
    return std::string(text, static_cast<std::size_t>(length));
}

// The view points into the caller's buffer, which must outlive it; two texts needed at once take
// two buffers. The longest text, that of INT_MIN, has 11 characters.
std::string_view DecimalText(std::int32_t number, std::array<char, 16>& buffer) {
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

TEST(PriceAgainstNativeTest, MillionRandomPricesAndTheirTexts) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    constexpr std::array<std::int32_t, 17> kNamedBases = {
        1, 10, 25, 50, 100, 500, 1000, 3, 7, 128, -1, -100, -7, 100'000, 999'999, INT_MIN, INT_MAX};
    for (int i = 0; i < 1'000'000; ++i) {
        // Half the bases are the named ones, then small and any 32-bit ones.
        const int baseKind = i % 4;
        // Both named kinds use i / 2, so two neighbouring rounds share a base but differ in their
        // kind of value. The index moves by 2 around 17 entries and so reaches all of them.
        std::int32_t base =
            baseKind <= 1   ? kNamedBases[static_cast<std::size_t>(i / 2) % kNamedBases.size()]
            : baseKind == 2 ? static_cast<std::int32_t>(draw.Between(-2000, 2000))
                            : static_cast<std::int32_t>(static_cast<std::uint32_t>(draw.Bits()));
        // Zero has no quotient to compare, so a drawn 0 becomes 1.
        if (base == 0) base = 1;
        // Any 32-bit value, six decimal characters, six-character hexadecimal.
        const int valueKind = i % 3;
        const std::int32_t value =
            valueKind == 0   ? static_cast<std::int32_t>(static_cast<std::uint32_t>(draw.Bits()))
            : valueKind == 1 ? static_cast<std::int32_t>(draw.Between(-99'999, 999'999))
                             : static_cast<std::int32_t>(draw.Between(0, 0xFFFFF));
        std::array<char, 16> baseBuffer{};
        std::array<char, 16> valueBuffer{};
        // The base comes first here and second in NativePrice; both arguments are texts, so
        // swapping them would still compile.
        const double price =
            ComputePrice(DecimalText(base, baseBuffer), DecimalText(value, valueBuffer));
        const double expected = NativePrice(value, base);
        // Bits are compared because a value of 0 over a negative base gives -0, which == would
        // take for +0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(price), std::bit_cast<std::uint64_t>(expected))
            << "seed " << kSeed << ": " << value << " / 25 / " << base;
        // The price is already known to match, so a failure here lies in the text.
        ASSERT_EQ(FormatPrice(price), NativePriceText(price))
            << "seed " << kSeed << ": " << value << " / 25 / " << base;
    }
}

TEST(PriceAgainstNativeTest, TextsOfArbitraryDoubles) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 200'000; ++i) {
        // Random significand bits with magnitudes from 2^-60 to below 10^10.
        const double price = std::ldexp(static_cast<double>(draw.Bits() >> 11) * 0x1p-53,
                                        static_cast<int>(draw.Between(-60, 33))) *
                             (draw.Between(0, 1) == 1 ? -1.0 : 1.0);
        ASSERT_EQ(FormatPrice(price), NativePriceText(price))
            << "seed " << kSeed << ": " << Hex(std::bit_cast<std::uint64_t>(price));
    }
}

// The doubles closest to the points where the six-decimal text changes
// (a half millionth past a whole one) and to a quarter millionth before and
// after them, for magnitudes from below a millionth to past 10^6: the texts
// whose digits a quick estimate cannot tell and those at its limit.
TEST(PriceAgainstNativeTest, TextsNearTheHalfwayPoints) {
    SKIP_WITHOUT_NATIVE_EXTENDED();
    std::mt19937_64 random(kSeed);
    RandomExtended draw(random);
    for (int i = 0; i < 10'000; ++i) {
        // Whole millionths: small ones, those of prices up to 41943, and any up to 2 * 10^12.
        const int kind = i % 3;
        // 41,943 is 0xFFFFF / 25 rounded down, the whole part of the largest price that the
        // hexadecimal values of the test above give with base 1.
        const std::uint64_t millionths =
            kind == 0   ? static_cast<std::uint64_t>(draw.Between(0, 1000))
            : kind == 1 ? static_cast<std::uint64_t>(draw.Between(0, 41'943'000'000))
                        : static_cast<std::uint64_t>(draw.Between(0, 2'000'000'000'000));
        // With 2 millionths, offset 0.5 is the point 0.0000025, where the text turns from 0.000002
        // to 0.000003. The other offsets lie an eighth of a millionth to either side.
        for (const double offset : {0.5, 0.375, 0.625}) {
            double price = (static_cast<double>(millionths) + offset) / 1e6;
            // Three steps down and then seven checks cover the computed double and three
            // neighbours on each side. The point itself is seldom a double, so the change of text
            // falls between two of them.
            for (int step = 0; step < 3; ++step) price = std::nextafter(price, 0.0);
            for (int step = 0; step < 7; ++step, price = std::nextafter(price, 1e300)) {
                ASSERT_EQ(FormatPrice(price), NativePriceText(price))
                    << "seed " << kSeed << ": " << Hex(std::bit_cast<std::uint64_t>(price));
                // The text is rounded by magnitude, so the negative price must show the same
                // digits after its sign.
                ASSERT_EQ(FormatPrice(-price), NativePriceText(-price))
                    << "seed " << kSeed << ": -" << Hex(std::bit_cast<std::uint64_t>(price));
            }
        }
    }
}

}  // namespace
}  // namespace marrowick
