#pragma once

// A bond a user holds, and the facts of its series that its value follows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Period.h"
#include "conversion/SeriesTable.h"

namespace marrowick {

// A paper bond has a face value; an electronic one (EE and I only) the amount
// paid, to the cent.
enum class BondForm { Paper, Electronic };

struct Bond {
    BondSeries series = BondSeries::EE;
    BondForm form = BondForm::Paper;
    // A paper bond's face value, an electronic bond's amount paid; in cents.
    std::int64_t denominationCents = 0;
    Period issue{2000, 1};
    // As the file gives it; often none for an electronic bond.
    std::string serialNumber;
    // The month it was cashed; none while it is held.
    std::optional<Period> redeemed;
    // The bond's line in its file, for the messages; 0 for a bond typed in.
    std::size_t line = 0;
};

// "E", "EE", "I", "S".
std::string_view SeriesName(BondSeries series);
// The series' letter in the value tables: E, N (EE), I, S.
char SeriesLetter(BondSeries series);

// The symbol of the bond's issue month in a price list: "199901EE".
std::string BondSymbol(const Bond& bond);

// The first month bonds of the series were issued in, and for the savings
// notes (sold only from 1967 to 1970) the last.
Period FirstIssue(BondSeries series);
std::optional<Period> LastIssue(BondSeries series);

// The month the bond stops earning: its issue month plus its series' years
// (40 for E bonds issued from May 1941 to November 1965, 30 for every other).
Period FinalMaturity(const Bond& bond);

// Whether the bond, younger than five years, loses three months' interest
// when it is cashed (I bonds; EE bonds issued from May 1997).
bool HasPenaltyYears(const Bond& bond);

// What a bond cost: paper E 75 % of face, paper EE 50 %, paper I the face,
// savings notes 81 %; an electronic bond the amount paid. In cents.
std::int64_t IssuePriceCents(const Bond& bond);

// The shares to enter in a finance program so that shares x price = value,
// for prices of `baseUnit`: the face value in dollars x base unit / 100,
// where an electronic I bond's face is the amount paid and an electronic EE
// bond's twice it; as the shortest exact decimal ("1000", "25.37", "0.5").
std::string SharesText(const Bond& bond, std::int32_t baseUnit);

// The symbols of `bonds`, each once: the lines a held-only price list
// keeps, each up to the month its bonds were cashed (none: one is held).
std::map<std::string, std::optional<Period>> HeldSymbols(const std::vector<Bond>& bonds);

}  // namespace marrowick
