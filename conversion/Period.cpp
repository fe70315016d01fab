// A month as the data set names it.
#include "conversion/Period.h"

namespace marrowick {
namespace {

// Right only for 0 to 99: at 100 the tens character would be ':', the one after '9'.
std::string TwoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// 2023 splits into 20 and 23; year 7 gives "0007", so the width stays four.
std::string FourDigits(int value) { return TwoDigits(value / 100) + TwoDigits(value % 100); }

}  // namespace

std::optional<Period> Period::Parse(std::string_view text) {
    // The size test comes first, so text[4] and the indexes below stay inside the text.
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    int digits[6];
    std::size_t n = 0;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        digits[n++] = text[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    // Four digits cannot exceed kLastYear, so "0000" is the one year refused.
    if (year < kFirstYear || month < 1 || month > 12) return std::nullopt;
    return Period(year, month);
}

std::string Period::Text() const { return FourDigits(Year()) + "-" + TwoDigits(Month()); }

std::string Period::SlashText() const { return TwoDigits(Month()) + "/" + FourDigits(Year()); }

}  // namespace marrowick
