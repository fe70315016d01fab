// The integer text rule, case by case.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/Failures.h"
#include "conversion/IntegerText.h"

namespace marrowick {
namespace {

using namespace std::string_literals;

// Checks ParseIntegerText against one table of texts, each paired with the 32-bit value it must
// give or with nullopt for a refusal. The loop takes the cases one by one under a trace naming the
// text and branches on the optional: a value is compared, a nullopt must end in an
// IntegerTextError with its exact message. The texts are std::string so that a case can carry NUL
// bytes, which need the s suffix to survive the literal.
struct Case {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: the text is refused
};

// Hexadecimal texts fill all 32 bits and reach into the sign, so $FFFFFFFF is -1, while decimal
// texts stop at the signed range and 2147483648 is refused. Literals such as "-12\0" "3"s are
// split so that the digit does not become part of the octal escape.
TEST(ParseIntegerText, AcceptsAndRefusesByTheIntegerTextRule) {
    // A table, laid out by hand.
    // clang-format off
    const Case cases[] = {
        {"100", 100}, {" 100", 100}, {"+100", 100}, {"$64", 100}, {"x64", 100}, {"X64", 100},
        {"0x64", 100}, {"0X64", 100}, {"  1234", 1234}, {"0123", 123}, {"0", 0}, {"-0", 0},
        {"+0", 0}, {"00", 0}, {"+7", 7}, {"x1f", 31}, {"$00100", 256}, {"$FFFFF", 1048575},
        {"999999999", 999999999}, {"1234567890", 1234567890}, {"   000000", 0},
        {"    -5", -5}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"00000000002147483647", 2147483647}, {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN}, {"$FFFFFFFF", -1}, {"$000000001", 1}, {"$ffffffff", -1},
        {"12\0abc"s, 12},  // the text ends at its first NUL
        {"002719", 2719}, {"000000", 0}, {"999999", 999999}, {"0027\0" "9"s, 27},
        {"0\0x10"s, 0}, {"$1F\0G"s, 31}, {"-12\0" "3"s, -12},
        // refused
        {"", std::nullopt}, {"   ", std::nullopt}, {"100 ", std::nullopt},
        {"00271a", std::nullopt}, {"/00000", std::nullopt}, {"00000:", std::nullopt},
        {"1e3", std::nullopt}, {"1,000", std::nullopt}, {"100.0", std::nullopt},
        {"\t100", std::nullopt}, {"\r100", std::nullopt}, {"12 345", std::nullopt},
        {"  12.5", std::nullopt}, {"abc", std::nullopt}, {"12a", std::nullopt},
        {"- 7", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt},
        {"x", std::nullopt}, {"0x", std::nullopt}, {"-$10", std::nullopt},
        {"$-10", std::nullopt}, {"00x10", std::nullopt}, {"+$10", std::nullopt},
        {"--1", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt}, {"4294967296", std::nullopt},
        {"$100000000", std::nullopt}, {"$1G", std::nullopt}, {"NO PAY", std::nullopt},
        {"\0" "12"s, std::nullopt}, {"1\xB9", std::nullopt},
        {" \0" "5"s, std::nullopt}, {"-\0" "5"s, std::nullopt}, {"$\0" "1"s, std::nullopt},
        {"0x\0" "1"s, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        if (c.value) {
            EXPECT_EQ(ParseIntegerText(c.text), *c.value);
        } else {
            try {
                ParseIntegerText(c.text);
                // This records a failure without leaving the test, so the remaining cases still
                // run.
                ADD_FAILURE() << "accepted";
            } catch (const IntegerTextError& failure) {
                // The message quotes the whole text, including whatever follows a NUL, although
                // parsing ends there.
                EXPECT_EQ(failure.Message(), "'" + c.text + "' is not a valid integer value");
            }
        }
    }
}

}  // namespace
}  // namespace marrowick
