#pragma once

// The savings-bond series, one row each: every rule about a series reads its
// row here (the value tables' letters, the symbols, the bonds file, the
// valuation, the price of a NO PAY month at issue price).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/Period.h"

namespace marrowick {

// The series the tables and a bonds file name: E, EE, I and the savings
// notes ("Freedom Shares"), S.
enum class BondSeries { E, EE, I, S };

struct SeriesRow {
    BondSeries series;
    // As a bonds file and a report write it: "E", "EE", "I", "S".
    std::string_view name;
    // Other names a bonds file may give it ("SN" for the savings notes).
    std::string_view alias;
    // The letter of its rows in the value tables, and the series' text in a
    // price list's symbol ("199901EE").
    char tableLetter;
    std::string_view symbolText;
    // The months its bonds were sold in; none for a series still sold.
    Period firstIssue;
    std::optional<Period> lastIssue;
    // What a paper bond of $25 face cost, in cents.
    std::int32_t issuePricePer25;
    // Years from issue to final maturity, and for E bonds issued up to
    // `longerUntil` the longer term.
    int maturityYears;
    std::optional<Period> longerUntil;
    int longerMaturityYears;
    // Paper denominations: multiples of $25 up to this many dollars, and
    // one other face (the $10 E bond for the armed forces) or 0.
    int largestPaperDollars;
    int otherPaperDollars;
    // Whether it is sold as an electronic bond, and how many $25 units of
    // its table stand for $100 paid for one.
    bool electronic;
    int electronicUnitsPerHundred;
    // From which issue month the three months' interest penalty applies to
    // a bond younger than five years; none where it never does.
    std::optional<Period> penaltyFrom;
    // From which issue month it grows every month; before it, every six
    // months from the issue month. None: every six months always.
    std::optional<Period> monthlyFrom;
};

inline constexpr std::array<SeriesRow, 4> kSeriesTable = {{
    {BondSeries::E, "E", "", 'E', "E", Period(1941, 5), Period(1980, 6), 1875, 30, Period(1965, 11),
     40, 10000, 10, false, 0, std::nullopt, std::nullopt},
    {BondSeries::EE, "EE", "", 'N', "EE", Period(1980, 1), std::nullopt, 1250, 30, std::nullopt, 30,
     10000, 0, true, 8, Period(1997, 5), Period(1997, 5)},
    {BondSeries::I, "I", "", 'I', "I", Period(1998, 9), std::nullopt, 2500, 30, std::nullopt, 30,
     10000, 0, true, 4, Period(1998, 9), Period(1998, 9)},
    {BondSeries::S, "S", "SN", 'S', "S", Period(1967, 5), Period(1970, 10), 2025, 30, std::nullopt,
     30, 100, 0, false, 0, std::nullopt, std::nullopt},
}};

// A bond cashed before this many years from issue loses three months'
// interest, where its series' penalty applies.
inline constexpr int kPenaltyYears = 5;

// A bond cannot be cashed for this many months from its issue month: 12,
// and 6 for bonds issued before February 2003.
constexpr int HoldingMonths(Period issue) noexcept { return issue < Period(2003, 2) ? 6 : 12; }

// The row of `series`.
constexpr const SeriesRow& RowOf(BondSeries series) {
    for (const SeriesRow& row : kSeriesTable) {
        if (row.series == series) return row;
    }
    return kSeriesTable.front();
}
// The row of a table letter (E, N, I, S); none for another. Every row a
// reader reads asks it: inline.
constexpr const SeriesRow* RowOfTableLetter(char letter) {
    for (const SeriesRow& row : kSeriesTable) {
        if (row.tableLetter == letter) return &row;
    }
    return nullptr;
}

}  // namespace marrowick
