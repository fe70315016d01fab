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
        EXPECT_EQ(FailureDisplayText(message, MessageEncoding::SystemCodePage), shown)
            << '"' << message << '"';
    }
}

// Text quoted from a file or a server can hold bytes that drive a terminal
// (its title, clearing it) or vanish from a message box.
TEST(FailureDisplayText, WritesControlCharactersOut) {
    using namespace std::string_literals;
    struct Case {
        std::string message;
        MessageEncoding encoding;
        std::string shown;
    };
    const Case cases[] = {
        {"'\x1b]0;pwned\x07' is not a valid integer value", MessageEncoding::SystemCodePage,
         "'\\x1b]0;pwned\\x07' is not a valid integer value."},
        {"Not Found: \x1b[2J", MessageEncoding::Utf8, "Not Found: \\x1b[2J."},
        {"'1\0x\x7f' is not a valid issue_jan_amt in record 3"s, MessageEncoding::Utf8,
         "'1\\x00x\\x7f' is not a valid issue_jan_amt in record 3."},
        {"tab\there, line\r\nend", MessageEncoding::SystemCodePage,
         "tab\\x09here, line\\x0d\\x0aend."},
        // The C1 controls are characters of UTF-8 text; in a code page their
        // bytes are letters.
        {"csi \xC2\x9B"
         "2J and \xC2\xA0 kept",
         MessageEncoding::Utf8, "csi \\u009b2J and \xC2\xA0 kept."},
        {"\xC2\x9B", MessageEncoding::SystemCodePage, "\xC2\x9B."},
        // The direction controls would show a quote reordered.
        {"'\xE2\x80\xAE"
         "00.011' and \xE2\x81\xA6x\xE2\x81\xA9, \xE2\x80\xA9 kept",
         MessageEncoding::Utf8, "'\\u202e00.011' and \\u2066x\\u2069, \xE2\x80\xA9 kept."},
        // The point comes after the message's own last byte, before its escape.
        {"ends in a bell\x07", MessageEncoding::Utf8, "ends in a bell\\x07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureDisplayText(c.message, c.encoding), c.shown) << c.message;
    }
}

}  // namespace
}  // namespace marrowick
