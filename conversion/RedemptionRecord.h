#pragma once

// One row of the value file as the reader fills it.

#include <array>
#include <string>

namespace marrowick {

// What a month's value field held before it was read as a number: a value,
// "NO PAY" (the bond cannot be cashed yet), or nothing (no bond of that issue
// month exists: six blanks, or a field left off the end of its line).
enum class MonthValueKind : unsigned char { Value, NoPay, Blank };

// One row of the redemption value file as read. Each read replaces its field
// entirely, so one instance serves every row of a run.
struct RedemptionRecord {
    char seriesLetter = 0;
    std::string seriesText;                   // "EE" for N, else the letter itself
    std::string valueYear;                    // at most 4 bytes
    std::string valueMonth;                   // at most 2 bytes
    std::string issueYear;                    // at most 4 bytes
    std::array<std::string, 12> monthValues;  // at most 6 bytes each; [0] is issue month 01
    std::array<MonthValueKind, 12> monthKinds{};
};

}  // namespace marrowick
