// ComputePrice, FormatPrice and PriceText over any base-unit text and any
// month value of at most six bytes. Input: one byte giving the value's length
// (mod 7), the value's bytes, then the base-unit text.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/Failures.h"
#include "conversion/Price.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ReferenceIntegerText.h"

namespace marrowick::test {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks that `text` has the shape -?[0-9]{1,5}\.[0-9]{6} and stands for
// `price` to within half a millionth, allowing for the decimal conversion.
void CheckPriceText(const std::string& text, double price) {
    std::string_view rest = text;
    const bool minus = rest.starts_with('-');
    if (minus) rest.remove_prefix(1);
    Require(minus == std::signbit(price), "the minus sign does not follow the sign bit");

    const std::size_t point = rest.find('.');
    Require(point != std::string_view::npos && point >= 1 && point <= 5,
            "not one to five digits before the point");
    Require(rest.size() == point + 7, "not six decimals");
    std::int64_t millionths = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == point) continue;
        Require(IsDigit(rest[i]), "a price text holds something other than digits");
        millionths = millionths * 10 + (rest[i] - '0');
    }
    const double readBack = static_cast<double>(millionths) / 1e6;
    Require(std::fabs(readBack - std::fabs(price)) <= 0.5e-6 + 1e-9,
            "the text is more than half a millionth off the price");
}

void CheckPrice(std::string_view baseUnitText, std::string_view valueText) {
    const auto base = ReferenceIntegerText(baseUnitText);
    const auto value = ReferenceIntegerText(valueText);
    double price = 0;
    try {
        price = ComputePrice(baseUnitText, valueText);
    } catch (const IntegerTextError& failure) {
        // The base-unit text is converted first, so its failure wins.
        Require(!base || !value, "a valid pair of texts was refused");
        Require(failure.Message() == IntegerTextMessage(base ? valueText : baseUnitText),
                "the message names the wrong text");
        return;
    } catch (const PriceArithmeticError& failure) {
        Require(base && value && *base == 0, "an arithmetic failure without a zero base unit");
        Require(failure.Message() == (*value == 0 ? "Invalid floating point operation"
                                                  : "Floating point division by zero"),
                "the wrong message for a zero base unit");
        return;
    }
    Require(base && value && *base != 0, "a price from texts that should have failed");
    Require(std::isfinite(price), "a price that is not a finite number");
#if LDBL_MANT_DIG == 64
    // Where the hardware has the 80-bit format, it gives the exact expectation.
    volatile long double quotient = static_cast<long double>(*value) / 25;
    quotient = quotient / static_cast<long double>(*base);
    const double expected = static_cast<double>(quotient);
    Require(price == expected && std::signbit(price) == std::signbit(expected),
            "the price differs from the extended-precision quotient");
#endif
    CheckPriceText(FormatPrice(price), price);
    PriceTextBuffer buffer;
    Require(PriceText(*base, *value, buffer) == FormatPrice(price),
            "the price's text differs from the computed price's");
}

}  // namespace
}  // namespace marrowick::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t valueLength = std::min<std::size_t>(data[0] % 7, size - 1);
    marrowick::test::CheckPrice(bytes.substr(1 + valueLength), bytes.substr(1, valueLength));
    return 0;
}
