// Prices and their texts, case by case.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "conversion/Failures.h"
#include "conversion/IntegerText.h"
#include "conversion/Price.h"

namespace marrowick {
namespace {

// One row of the price table: the two texts as they would be typed and read, and the price text
// that both routes to a price must give. The name becomes the end of the gtest name, so it must be
// unique in its table and hold letters, digits and underscores only.
struct PriceCase {
    std::string name;
    std::string baseUnitText;
    std::string valueText;
    std::string expectedText;
};

// gtest finds this by argument-dependent lookup and uses it in failure messages, so it must stay
// in the namespace of PriceCase. The quotes make leading blanks in a field visible.
void PrintTo(const PriceCase& row, std::ostream* out) {
    *out << "'" << row.baseUnitText << "', '" << row.valueText << "'";
}

class PriceTextTest : public testing::TestWithParam<PriceCase> {};

TEST_P(PriceTextTest, ComputesAndFormats) {
    const PriceCase& row = GetParam();
    // Each row is priced twice: here through the double that ComputePrice returns, and below by
    // PriceText straight from the two integers. The same expected text holds the two routes
    // together.
    EXPECT_EQ(FormatPrice(ComputePrice(row.baseUnitText, row.valueText)), row.expectedText);
    PriceTextBuffer buffer;
    EXPECT_EQ(
        PriceText(ParseIntegerText(row.baseUnitText), ParseIntegerText(row.valueText), buffer),
        row.expectedText);
}

// The expected price is value / 25 / base unit: 1234 / 25 / 100 = 0.4936. "$00100" is hexadecimal
// 256, so it gives 256 / 25 / 100 = 0.1024.
const std::vector<PriceCase> kPriceCases = {
    // Base unit 100, the box's initial text.
    {"Base100Value1234", "100", "  1234", "0.493600"},
    {"Base100Zero", "100", "0", "0.000000"},
    {"Base100Negative", "100", "    -5", "-0.002000"},
    {"Base100Hex", "100", "$00100", "0.102400"},
    {"Base100Seven", "100", "     7", "0.002800"},
    // The other base units that the box offers: exact hundred-thousandths.
    {"Base1", "1", "  2536", "101.440000"},
    {"Base10", "10", "  2536", "10.144000"},
    {"Base25", "25", "  2536", "4.057600"},
    {"Base50", "50", "  2536", "2.028800"},
    {"Base500", "500", "  2536", "0.202880"},
    {"Base1000", "1000", " 12345", "0.493800"},
    // Inexact quotients.
    {"Base3Value1234", "3", "  1234", "16.453333"},
    {"Base3Value100", "3", "   100", "1.333333"},
    {"Base3Value2", "3", "     2", "0.026667"},
    {"Base7Value1", "7", "     1", "0.005714"},
    // The two rounding stages: a single rounding with ties to even would
    // give 0.007812 and 0.000937.
    {"Base128ExactHalfRoundsUp", "128", "    25", "0.007813"},
    {"Base128JustBelowHalfRoundsUp", "128", "     3", "0.000938"},
    // The sign bit decides the minus sign, also for zero results.
    {"NegativeBaseZeroValue", "-100", "0", "-0.000000"},
    {"NegativeBase", "-100", "  1234", "-0.493600"},
    {"NegativeVanishingPrice", "100000", "    -1", "-0.000000"},
    {"NegativeByNegative", "-1", "    -5", "0.200000"},
    // The largest magnitudes of six-character month values.
    {"LargestSixDigits", "1", "999999", "39999.960000"},
    {"LargestHex", "1", "$FFFFF", "41943.000000"},
    {"SmallestSixChars", "1", "-99999", "-3999.960000"},
    {"NegativeBaseLargestHex", "-1", "$FFFFF", "-41943.000000"},
    // Base-unit texts that mean 100.
    {"BaseLeadingBlank", " 100", "  1234", "0.493600"},
    {"BasePlus", "+100", "  1234", "0.493600"},
    {"BaseDollarHex", "$64", "  1234", "0.493600"},
    {"BaseXHex", "x64", "  1234", "0.493600"},
    {"BaseZeroXHex", "0x64", "  1234", "0.493600"},
    // The whole 32-bit range, beyond what a six-character field can hold.
    {"LargestInt32", "1", "2147483647", "85899345.880000"},
    {"SmallestInt32", "1", "-2147483648", "-85899345.920000"},
    {"SmallestInt32Base", "-2147483648", "-2147483648", "0.040000"},
    {"LargestInt32Base", "2147483647", "2147483647", "0.040000"},
};

// The prefix makes the suite "Examples/PriceTextTest", which keeps it apart from the plain
// TEST(PriceTextTest, ...) below. gtest demands one fixture class per suite, and that test does
// not use this one.
INSTANTIATE_TEST_SUITE_P(Examples, PriceTextTest, testing::ValuesIn(kPriceCases),
                         [](const testing::TestParamInfo<PriceCase>& param) {
                             return param.param.name;
                         });

// A pair of texts that must not give a price. The flag says which of the two exception types is
// due, so a right message in the wrong type still fails.
struct FailureCase {
    std::string name;
    std::string baseUnitText;
    std::string valueText;
    bool arithmetic;  // PriceArithmeticError, else IntegerTextError
    std::string message;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << "'" << row.baseUnitText << "', '" << row.valueText << "'";
}

class PriceFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(PriceFailureTest, ThrowsWithMessage) {
    const FailureCase& row = GetParam();
    try {
        ComputePrice(row.baseUnitText, row.valueText);
        // Reached only if nothing was thrown. An exception of a type not caught below fails the
        // test through gtest itself.
        FAIL() << "no failure";
    } catch (const PriceArithmeticError& failure) {
        EXPECT_TRUE(row.arithmetic) << failure.Message();
        EXPECT_EQ(failure.Message(), row.message);
    } catch (const IntegerTextError& failure) {
        EXPECT_FALSE(row.arithmetic) << failure.Message();
        EXPECT_EQ(failure.Message(), row.message);
    }
}

// Where two things are wrong at once, the row pins which is reported. Zero over zero has a message
// of its own, apart from other values over zero. A trailing blank is refused in "100 ", though the
// table above accepts the leading one in " 100".
const std::vector<FailureCase> kFailureCases = {
    {"ZeroBaseValue", "0", "  1234", true, "Floating point division by zero"},
    {"ZeroBaseNegativeValue", "0", "    -7", true, "Floating point division by zero"},
    {"ZeroBaseZeroValue", "0", "0", true, "Invalid floating point operation"},
    // The base unit is converted first, and the month value before dividing.
    {"InvalidBaseWinsOverInvalidValue", "abc", "12a456", false,
     "'abc' is not a valid integer value"},
    {"InvalidBaseWithZeroValue", "100 ", "0", false, "'100 ' is not a valid integer value"},
    {"EmptyBase", "", "  1234", false, "'' is not a valid integer value"},
    {"InvalidValueWinsOverZeroBase", "0", "12a", false, "'12a' is not a valid integer value"},
    {"ValueWithBlankInside", "100", "12 345", false, "'12 345' is not a valid integer value"},
    {"ValueWithPoint", "100", "  12.5", false, "'  12.5' is not a valid integer value"},
    {"EmptyValue", "100", "", false, "'' is not a valid integer value"},
};

INSTANTIATE_TEST_SUITE_P(Examples, PriceFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& param) {
                             return param.param.name;
                         });

TEST(ComputePriceTest, ZeroOverNegativeBaseIsNegativeZero) {
    const double price = ComputePrice("-100", "0");
    // Negative zero compares equal to 0.0, so this line cannot tell the two apart; the sign bit
    // below does, and it is what puts the minus sign into "-0.000000".
    EXPECT_EQ(price, 0.0);
    EXPECT_TRUE(std::signbit(price));
    EXPECT_FALSE(std::signbit(ComputePrice("100", "0")));
}

// PriceText stands for the double's text: over random quotients of the
// whole range, over base units that leave fractions of a millionth, and
// over quotients whose millionths lie next to a half, where the text is
// the double's to decide.
TEST(PriceTextTest, GivesTheComputedPricesText) {
    std::mt19937_64 random(20261216);
    std::size_t nearHalves = 0;
    const auto check = [&](std::int32_t base, std::int32_t value) {
        PriceTextBuffer buffer;
        const std::string expected = FormatPrice(ComputePrice(base, value));
        if (base > 0 && value >= 0) {
            // The millionths' distance from a half, in 1 / (2 * base).
            const auto twiceRest =
                static_cast<std::uint64_t>(value) * 40'000 % static_cast<std::uint64_t>(base) * 2;
            const std::uint64_t divisor = static_cast<std::uint64_t>(base);
            if ((twiceRest > divisor ? twiceRest - divisor : divisor - twiceRest) * 2048 <
                divisor) {
                ++nearHalves;
            }
        }
        ASSERT_EQ(PriceText(base, value, buffer), expected) << value << " / " << base;
        ASSERT_EQ(PriceTexts(base).Of(value, buffer), expected) << value << " / " << base;
    };
    const auto between = [&](std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(
            std::uniform_int_distribution<std::int64_t>(low, high)(random));
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    for (int i = 0; i < 100'000; ++i) check(between(1, kMax), between(0, kMax));
    for (int i = 0; i < 20'000; ++i) check(between(kMin, kMax), between(kMin, kMax));
    for (std::int32_t base = 1; base <= 1000; ++base) {
        for (int i = 0; i < 50; ++i) check(base, between(0, 999'999));
    }
    // Base units that divide 40,000, over the whole range of values: the
    // products below 2^36 and above.
    for (const std::int32_t base : {1, 2, 25, 100, 160, 40'000}) {
        for (int i = 0; i < 2'000; ++i) check(base, between(0, kMax));
        // Prices next to 10, 100, 1,000 and 10,000, where their digits grow.
        for (const std::int64_t price : {10, 100, 1'000, 10'000}) {
            const std::int64_t value = price * 1'000'000 * base / 40'000;
            for (std::int64_t near = value - 2; near <= value + 2; ++near) {
                check(base, static_cast<std::int32_t>(near));
            }
        }
    }
    // value = (2q + 1) * base / 80,000 puts the millionths next to q + 1/2.
    for (int i = 0; i < 100'000; ++i) {
        const std::int64_t base = between(1, kMax);
        const std::int64_t half = between(0, 999'999) * 2 + 1;
        const std::int64_t value = half * base / 80'000;
        for (std::int64_t near = value - 1; near <= value + 1; ++near) {
            if (near >= 0 && near <= kMax)
                check(static_cast<std::int32_t>(base), static_cast<std::int32_t>(near));
        }
    }
    check(128, 25);  // exactly a half
    EXPECT_GT(nearHalves, 1000u);
    for (const auto& [value, message] : {std::pair{0, "Invalid floating point operation"},
                                         std::pair{1234, "Floating point division by zero"}}) {
        PriceTextBuffer buffer;
        try {
            PriceText(0, value, buffer);
            ADD_FAILURE() << "no failure for " << value << " / 0";
        } catch (const PriceArithmeticError& failure) {
            EXPECT_EQ(failure.Message(), message);
        }
    }
}

// Feeds doubles to FormatPrice directly, because infinities, NaN and the huge values cannot come
// from a quotient of two 32-bit integers.
struct TextCase {
    std::string name;
    double price;
    std::string expectedText;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class FormatPriceTest : public testing::TestWithParam<TextCase> {};

TEST_P(FormatPriceTest, Writes) {
    EXPECT_EQ(FormatPrice(GetParam().price), GetParam().expectedText);
}

// The value just below 1.0 is about 0.99999999999999989, so rounding to six decimals must carry
// into the integer part. 1e20 no longer fits an unsigned 64-bit integer, whose largest value is
// about 1.8e19.
const std::vector<TextCase> kTextCases = {
    // A carry that runs through every digit into a new integer digit.
    {"CarryBelowOne", std::nextafter(1.0, 0.0), "1.000000"},
    {"CarryBelowTen", std::nextafter(10.0, 0.0), "10.000000"},
    {"CarryAfterScaling", std::nextafter(100.0, 0.0), "100.000000"},
    {"BetweenTenAndSixteenIsNotScaled", 15.5, "15.500000"},
    {"NegativeZero", -0.0, "-0.000000"},
    {"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), "0.000000"},
    {"NegativeSubnormal", -std::numeric_limits<double>::denorm_min(), "-0.000000"},
    // The double nearest 5e-7 lies below it, yet its 17 decimals end in 5.
    {"HalfAMillionthRoundsUp", 5e-7, "0.000001"},
    // Far beyond any price: the digits past the nineteenth are zeros.
    {"TenToThe11", 1e11, "100000000000.000000"},
    {"TenToThe12", 1e12, "1000000000000.000000"},
    {"TenToThe20", 1e20, "100000000000000000000.000000"},
    {"NegativeTenToThe15", -1e15, "-1000000000000000.000000"},
    {"Infinity", std::numeric_limits<double>::infinity(), "INF"},
    {"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-INF"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

INSTANTIATE_TEST_SUITE_P(Boundaries, FormatPriceTest, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& param) {
                             return param.param.name;
                         });

TEST(FormatPriceTest, LargestDoubleKeepsItsLeadingDigits) {
    const std::string text = FormatPrice(DBL_MAX);
    // DBL_MAX is about 1.8e308, which has 309 integer digits; the other 7 characters are the point
    // and six decimals.
    EXPECT_EQ(text.size(), 309u + 7u);
    // Only a prefix is compared, since the text ends in zeros where the exact value has further
    // digits.
    EXPECT_EQ(text.substr(0, 15), "179769313486231");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

}  // namespace
}  // namespace marrowick
