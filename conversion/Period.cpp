// A month as the data set names it.
#include "conversion/Period.h"

#include <array>
#include <chrono>
#include <vector>

namespace marrowick {
namespace {

// Holds for 0 to 99: the tens digit is not reduced, so 100 or more would give a character past
// '9', and a negative value one below '0'.
std::string TwoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// 2024 splits into 20 and 24, and 987 gives "0987"; the range is 0 to 9999, as each half must fit
// TwoDigits.
std::string FourDigits(int value) { return TwoDigits(value / 100) + TwoDigits(value % 100); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a run of 1 to 4 digits.
std::optional<int> Number(std::string_view text) {
    // An empty text is refused here, or it would read as 0; four digits at most keep the sum far
    // from overflow.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A year of four digits, or of two (19YY from 41 on, 20YY below).
std::optional<int> YearOf(std::string_view text) {
    const std::optional<int> year = Number(text);
    // One or three digits name no year. The length of the text decides, not its value: "0024" is
    // the year 24, not 2024.
    if (!year || (text.size() != 4 && text.size() != 2)) return std::nullopt;
    // "41" gives 1941, "40" gives 2040 and "00" gives 2000.
    if (text.size() == 2) return *year >= 41 ? 1900 + *year : 2000 + *year;
    return *year >= Period::kFirstYear ? year : std::nullopt;
}

std::optional<int> MonthOf(std::string_view text) {
    // One digit or two, so "3" and "03" are both March, while "003" is refused by its length.
    const std::optional<int> month = text.size() <= 2 ? Number(text) : std::nullopt;
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    return month;
}

// `month` must be 1 to 12, since it indexes the table; callers pass one that MonthOf accepted.
// 2000 is a leap year, 1900 is not.
int DaysIn(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsDay(std::string_view text, int year, int month) {
    const std::optional<int> day = text.size() <= 2 ? Number(text) : std::nullopt;
    return day && *day >= 1 && *day <= DaysIn(year, month);
}

// Empty parts are kept and there is at least one part, so callers may use the first and last
// unchecked: "3//2024" gives "3", "" and "2024". The parts are views into `text` and must not
// outlive its bytes.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The month of an English month name or its first three letters, any case.
std::optional<int> MonthNamed(std::string_view text) {
    constexpr std::array<std::string_view, 12> kNames = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    if (text.size() < 3) return std::nullopt;
    std::string lower(text);
    // Lowers ASCII letters without the locale; other bytes stay and match no name.
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        // The whole name or exactly three letters: "sep" and "september" match, "sept" does not.
        if (lower == kNames[k] || lower == kNames[k].substr(0, 3)) return static_cast<int>(k + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string Period::Today() {
    // The clock is read once, so month and day belong to the same instant. The date is that of
    // UTC, which near midnight can differ from the local one.
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    const unsigned day = static_cast<unsigned>(today.day());
    return Period(static_cast<int>(today.year()), static_cast<int>(unsigned(today.month())))
               .Text() +
           "-" + TwoDigits(static_cast<int>(day));
}

std::optional<Period> Period::ParseWritten(std::string_view text) {
    if (const std::optional<Period> month = Parse(text)) return month;
    // A slash settles the form: whatever fails in this branch is refused, not tried as another
    // form.
    if (text.find('/') != std::string_view::npos) {
        // Month first, as US spreadsheets write dates: M/YYYY, M/D/YYYY.
        const std::vector<std::string_view> parts = Split(text, '/');
        const std::optional<int> month = MonthOf(parts[0]);
        const std::optional<int> year = YearOf(parts.back());
        if (!month || !year) return std::nullopt;
        if (parts.size() == 2) return Period(*year, *month);
        // The day is checked against its month, then dropped: "2/29/24" gives February 2024,
        // "2/29/23" is refused.
        if (parts.size() == 3 && IsDay(parts[1], *year, *month)) return Period(*year, *month);
        return std::nullopt;
    }
    // A full date, year first, with month and day of two digits each: "2024-03-15" gives March
    // 2024, "2024-3-15" is refused.
    if (const std::vector<std::string_view> parts = Split(text, '-');
        parts.size() == 3 && parts[0].size() == 4) {
        const std::optional<int> year = YearOf(parts[0]);
        const std::optional<int> month = parts[1].size() == 2 ? MonthOf(parts[1]) : std::nullopt;
        // `year` and `month` are tested before IsDay, which dereferences both.
        if (year && month && parts[2].size() == 2 && IsDay(parts[2], *year, *month)) {
            return Period(*year, *month);
        }
        return std::nullopt;
    }
    // A month name and a year around one hyphen or blank: "Mar-24" and "March 2024" both give
    // March 2024. A second blank makes a third part, and the text is refused.
    for (const char separator : {'-', ' '}) {
        const std::vector<std::string_view> parts = Split(text, separator);
        if (parts.size() != 2) continue;
        const std::optional<int> month = MonthNamed(parts[0]);
        const std::optional<int> year = YearOf(parts[1]);
        if (month && year) return Period(*year, *month);
    }
    return std::nullopt;
}

Period Period::Current() {
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    return Period(static_cast<int>(today.year()), static_cast<int>(unsigned(today.month())));
}

std::optional<Period> Period::Parse(std::string_view text) {
    // The length is tested first, so that index 4 and the positions read below exist.
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    int digits[6];
    std::size_t n = 0;
    // The positions of YYYY-MM around its hyphen: "2024-03" fills `digits` with 2, 0, 2, 4, 0, 3.
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        digits[n++] = text[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    if (year < kFirstYear || month < 1 || month > 12) return std::nullopt;
    return Period(year, month);
}

// Parse reads this form back, as "2024-03".
std::string Period::Text() const { return FourDigits(Year()) + "-" + TwoDigits(Month()); }

// Month first, as "03/2024", a form ParseWritten accepts and Parse does not.
std::string Period::SlashText() const { return TwoDigits(Month()) + "/" + FourDigits(Year()); }

}  // namespace marrowick
