// A month as the data set names it: read, counted and written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/Period.h"

namespace marrowick {
namespace {

// Pins how a Period is read from text and how months are counted. Parse takes one strict shape,
// whose text comes back unchanged, while ParseWritten takes several looser shapes and brings them
// to that same text. The last test covers the arithmetic, which rests on a running month number
// that crosses year ends without a gap. The two reading tests walk tables in which nullopt stands
// for a refusal.
TEST(Period, ReadsYearDashMonthOnly) {
    const std::pair<std::string, std::optional<std::pair<int, int>>> cases[] = {
        {"2023-05", std::pair{2023, 5}},
        {"1941-01", std::pair{1941, 1}},
        {"9999-12", std::pair{9999, 12}},
        {"2023-13", std::nullopt},
        {"2023-00", std::nullopt},
        {"0000-01", std::nullopt},
        {"2023-5", std::nullopt},
        {"202305", std::nullopt},
        {"2023/05", std::nullopt},
        {" 2023-05", std::nullopt},
        {"2023-05 ", std::nullopt},
        {"2O23-05", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<Period> period = Period::Parse(text);
        // A mismatch ends the test here, because the lines below read through expected and must
        // not do so when it is empty.
        ASSERT_EQ(period.has_value(), expected.has_value()) << text;
        if (period) {
            EXPECT_EQ(period->Year(), expected->first) << text;
            EXPECT_EQ(period->Month(), expected->second) << text;
            // Writing the period must give back the very text it was read from.
            EXPECT_EQ(period->Text(), text);
        }
    }
}

// The shapes spreadsheets save a month or a date in; a date gives its month.
TEST(Period, ReadsTheMonthOfAWrittenMonthOrDate) {
    // Two-digit years split between 40 and 41: "Dec-40" is 2040, but "SEPTEMBER 41" is 1941. The
    // day is checked before it is dropped, so 2/29/2004 is read and 2/29/2003 refused.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"2003-06", "2003-06"},      {"06/2003", "2003-06"},       {"6/2003", "2003-06"},
        {"6/1/2003", "2003-06"},     {"06/01/2003", "2003-06"},    {"6/30/2003", "2003-06"},
        {"2/29/2004", "2004-02"},    {"2003-06-01", "2003-06"},    {"Jun-03", "2003-06"},
        {"Jun 2003", "2003-06"},     {"June 2003", "2003-06"},     {"jun-1962", "1962-06"},
        {"SEPTEMBER 41", "1941-09"}, {"Dec-40", "2040-12"},        {"01/99", "1999-01"},
        {"6/1/03", "2003-06"},       {"01.06.2003", std::nullopt}, {"2/29/2003", std::nullopt},
        {"6/31/2003", std::nullopt}, {"13/1/2003", std::nullopt},  {"6/0/2003", std::nullopt},
        {"2003-6-01", std::nullopt}, {"2003-06-32", std::nullopt}, {"Ju 2003", std::nullopt},
        {"Juni 2003", std::nullopt}, {"Jun 203", std::nullopt},    {"6/2003/1", std::nullopt},
        {"/2003", std::nullopt},     {"2003", std::nullopt},       {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<Period> period = Period::ParseWritten(text);
        // Both sides are optional texts, so a refusal and a wrong month are caught by one
        // comparison, and nothing is read from an empty period.
        EXPECT_EQ(period ? std::optional(period->Text()) : std::nullopt, expected) << text;
    }
}

TEST(Period, CountsMonthsAcrossYears) {
    const Period december(2022, 12);
    EXPECT_EQ(december.Next(), Period(2023, 1));
    EXPECT_EQ(Period(2023, 1).Previous(), december);
    // 360 months are exactly 30 years, so the month stays December.
    EXPECT_EQ(december.Plus(30 * 12), Period(2052, 12));
    // Numbers of neighbouring months differ by one even across the year end, which makes
    // subtraction a count of months.
    EXPECT_EQ(Period(2023, 1).Number() - december.Number(), 1);
    EXPECT_LT(december, Period(2023, 1));
    EXPECT_EQ(Period(1999, 1).SlashText(), "01/1999");
    EXPECT_EQ(Period(2004, 6).Text(), "2004-06");
    // FromNumber must undo Number; December is the month where an error in splitting off the year
    // would show.
    EXPECT_EQ(Period::FromNumber(december.Number()), december);
}

}  // namespace
}  // namespace marrowick
