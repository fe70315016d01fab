// The messages of the failures and the display rule.
#include <gtest/gtest.h>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"

namespace marrowick {
namespace {

TEST(FileIoMessage, NamesEachCodeOfTheTableAndEveryOtherByNumber) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {28, "I/O error 28"},
        {1, "I/O error 1"},
        {-7, "I/O error -7"},
        {UnmappedHostError(5), "I/O error 5"},  // a host's EIO is not an access denial
        {UnmappedHostError(28), "I/O error 28"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(FileIoMessage(code), message) << "code " << code;
    }
}

TEST(FileIoError, CarriesTheReportedNumber) {
    EXPECT_EQ(FileIoError(32).Code(), 32);
    EXPECT_EQ(FileIoError(UnmappedHostError(5)).Code(), 5);
    EXPECT_EQ(FileIoError(UnmappedHostError(5)).Message(), "I/O error 5");
}

TEST(IntegerTextError, QuotesTheWholeTextEvenPastANul) {
    using namespace std::string_literals;
    EXPECT_EQ(IntegerTextError("12a").Message(), "'12a' is not a valid integer value");
    EXPECT_EQ(IntegerTextError("").Message(), "'' is not a valid integer value");
    EXPECT_EQ(IntegerTextError("1\0x"s).Message(), "'1\0x' is not a valid integer value"s);
}

TEST(FailureDisplayText, AppendsAPointOnlyAfterCodesAboveThePoint) {
    const std::pair<std::string, std::string> cases[] = {
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"ends in a slash/", "ends in a slash/."},
        {"colon:", "colon:."},
        {"question?", "question?."},
        {"done.", "done."},
        {"blank ", "blank "},
        {"bang!", "bang!"},
        {"paren)", "paren)"},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"", ""},
        {"byte \xE9", "byte \xE9."},  // bytes above 127 count as high codes
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(FailureDisplayText(message), shown) << '"' << message << '"';
    }
}

}  // namespace
}  // namespace marrowick
