// The facts of each series that a bond's value follows.
#include "conversion/Bonds.h"

#include <cstdlib>

namespace marrowick {

// Holds the rules that differ by savings bond series: names and table letters, issue periods,
// maturity, issue price and share count. The functions keep no state and work from a Bond or a
// series alone. The valuation takes its table key, issue price, maturity and shares text from
// here, so a change to one rule shifts the reported amounts. Amounts are integer cents, and
// divisions drop the remainder.
std::string_view SeriesName(BondSeries series) {
    switch (series) {
        case BondSeries::E:
            return "E";
        case BondSeries::EE:
            return "EE";
        case BondSeries::I:
            return "I";
        case BondSeries::S:
            return "S";
    }
    return "EE";
}

// The one-character key for looking up table values. EE needs a letter of its own, 'N', since 'E'
// is taken by series E; SeriesOfLetter must stay the exact inverse.
char SeriesLetter(BondSeries series) {
    switch (series) {
        case BondSeries::E:
            return 'E';
        case BondSeries::EE:
            return 'N';
        case BondSeries::I:
            return 'I';
        case BondSeries::S:
            return 'S';
    }
    return 'N';
}

std::optional<BondSeries> SeriesOfLetter(char letter) {
    switch (letter) {
        case 'E':
            return BondSeries::E;
        case 'N':
            return BondSeries::EE;
        case 'I':
            return BondSeries::I;
        case 'S':
            return BondSeries::S;
        default:
            return std::nullopt;
    }
}

// Depends on the layout of Period's Text(): characters 0-3 and 5-6 are kept and the one at index 4
// is dropped.
std::string BondSymbol(const Bond& bond) {
    const std::string month = bond.issue.Text();
    return month.substr(0, 4) + month.substr(5, 2) + std::string(SeriesName(bond.series));
}

Period FirstIssue(BondSeries series) {
    switch (series) {
        case BondSeries::E:
            return Period(1941, 5);
        case BondSeries::EE:
            return Period(1980, 1);
        case BondSeries::I:
            return Period(1998, 9);
        case BondSeries::S:
            return Period(1967, 5);
    }
    return Period(1941, 5);
}

// None means the series has no last issue month here, as for EE and I.
std::optional<Period> LastIssue(BondSeries series) {
    if (series == BondSeries::E) return Period(1980, 6);
    if (series == BondSeries::S) return Period(1970, 10);
    return std::nullopt;
}

Period FinalMaturity(const Bond& bond) {
    // The limit is inclusive: an E bond of 11/1965 runs 480 months, one of 12/1965 only 360.
    const bool fortyYears = bond.series == BondSeries::E && bond.issue <= Period(1965, 11);
    return bond.issue.Plus((fortyYears ? 40 : 30) * 12);
}

std::int64_t IssuePriceCents(const Bond& bond) {
    // Must come before the switch: an electronic bond's denomination is already the amount paid,
    // so no series discount applies.
    if (bond.form == BondForm::Electronic) return bond.denominationCents;
    switch (bond.series) {
        case BondSeries::E:
            // Multiplies before dividing to keep the cents: 2500 * 75 / 100 = 1875.
            return bond.denominationCents * 75 / 100;
        case BondSeries::EE:
            return bond.denominationCents / 2;
        case BondSeries::I:
            return bond.denominationCents;
        case BondSeries::S:
            return bond.denominationCents * 81 / 100;
    }
    return bond.denominationCents;
}

std::optional<std::int32_t> UnitIssuePriceCents(char letter) {
    const std::optional<BondSeries> series = SeriesOfLetter(letter);
    if (!series) return std::nullopt;
    Bond unit;
    unit.series = *series;
    unit.denominationCents = 2500;
    return static_cast<std::int32_t>(IssuePriceCents(unit));
}

// An electronic EE bond is doubled to match paper, where the price is half the face: $100 paid
// counts as 20000 cents, and with a base unit of 100 gives "200".
std::string SharesText(const Bond& bond, std::int32_t baseUnit) {
    const std::int64_t face = bond.form == BondForm::Electronic && bond.series == BondSeries::EE
                                  ? 2 * bond.denominationCents
                                  : bond.denominationCents;
    // Face in cents x base unit / 100 dollars: ten-thousandths of a share.
    const std::int64_t tenThousandths = face * baseUnit;
    const std::uint64_t magnitude =
        static_cast<std::uint64_t>(tenThousandths < 0 ? -tenThousandths : tenThousandths);
    std::string text = (tenThousandths < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // Restores leading zeros before the trailing ones are cut: 10050 leaves "50", padded to
    // "0050", trimmed to "005", giving "1.005".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

}  // namespace marrowick
