#pragma once

// A month of the calendar as the data set names it: "2023-05".

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace marrowick {

// A year and a month 1 to 12: a redemption period, an issue month.
class Period {
  public:
    // Years of four digits, as the data set writes them.
    static constexpr int kFirstYear = 1;
    static constexpr int kLastYear = 9999;

    // `year` 1 to 9999, `month` 1 to 12.
    constexpr Period(int year, int month) noexcept : number_(year * 12 + (month - 1)) {}

    // "YYYY-MM" with a month 01 to 12; nothing for any other text.
    static std::optional<Period> Parse(std::string_view text);
    // A month as people and spreadsheets write one: "2003-06", "06/2003",
    // "6/2003", a full date whose month is taken ("6/1/2003", "06/01/2003"
    // month first, "2003-06-01"), an English month name or its first three
    // letters with the year ("Jun-03", "Jun 2003", "June 2003"). A two-digit
    // year is 19YY from 41 on and 20YY below. Nothing for any other text.
    static std::optional<Period> ParseWritten(std::string_view text);
    // The forms ParseWritten takes, for a message.
    static constexpr std::string_view kWrittenForms =
        "MM/YYYY, YYYY-MM, a date such as 6/1/2003 or 2003-06-01, or Jun 2003";
    // The month it is now, by the system's clock (UTC), and the day:
    // "2027-01-04".
    static Period Current();
    static std::string Today();
    // The newest month published values may be of: six months after the
    // current one (the Treasury publishes six ahead).
    static Period LatestPublishable() { return Current().Plus(6); }
    // The period of a number that Number() gave.
    static constexpr Period FromNumber(int number) noexcept { return Period(number); }

    constexpr int Year() const noexcept { return number_ / 12; }
    constexpr int Month() const noexcept { return number_ % 12 + 1; }
    // Months since the start of year 0: consecutive months have consecutive numbers.
    constexpr int Number() const noexcept { return number_; }
    // "2023-05".
    std::string Text() const;
    // "05/2023", as a bond and the Treasury write a month.
    std::string SlashText() const;

    constexpr Period Plus(int months) const noexcept { return Period(number_ + months); }
    constexpr Period Next() const noexcept { return Plus(1); }
    constexpr Period Previous() const noexcept { return Plus(-1); }

    constexpr auto operator<=>(const Period&) const noexcept = default;

  private:
    constexpr explicit Period(int number) noexcept : number_(number) {}
    int number_;
};

}  // namespace marrowick
