// The facts of each series that a bond's value follows, from the series table.
#include "bonds/Bonds.h"

#include <cstdlib>

namespace marrowick {

std::string_view SeriesName(BondSeries series) { return RowOf(series).name; }

char SeriesLetter(BondSeries series) { return RowOf(series).tableLetter; }

std::string BondSymbol(const Bond& bond) {
    const std::string month = bond.issue.Text();
    return month.substr(0, 4) + month.substr(5, 2) + std::string(RowOf(bond.series).symbolText);
}

Period FirstIssue(BondSeries series) { return RowOf(series).firstIssue; }

std::optional<Period> LastIssue(BondSeries series) { return RowOf(series).lastIssue; }

Period FinalMaturity(const Bond& bond) {
    const SeriesRow& row = RowOf(bond.series);
    const bool longer = row.longerUntil && bond.issue <= *row.longerUntil;
    return bond.issue.Plus((longer ? row.longerMaturityYears : row.maturityYears) * 12);
}

bool HasPenaltyYears(const Bond& bond) {
    const std::optional<Period>& from = RowOf(bond.series).penaltyFrom;
    return from && bond.issue >= *from;
}

std::int64_t IssuePriceCents(const Bond& bond) {
    if (bond.form == BondForm::Electronic) return bond.denominationCents;
    return bond.denominationCents * RowOf(bond.series).issuePricePer25 / 2500;
}

std::string SharesText(const Bond& bond, std::int32_t baseUnit) {
    // An electronic bond's face: $100 paid is as many $25 units as the
    // table counts for it (4 for I, 8 for EE: twice what it cost).
    const std::int64_t face =
        bond.form == BondForm::Electronic
            ? bond.denominationCents * RowOf(bond.series).electronicUnitsPerHundred / 4
            : bond.denominationCents;
    // Face in cents x base unit / 100 dollars: ten-thousandths of a share.
    const std::int64_t tenThousandths = face * baseUnit;
    const std::uint64_t magnitude =
        static_cast<std::uint64_t>(tenThousandths < 0 ? -tenThousandths : tenThousandths);
    std::string text = (tenThousandths < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

std::map<std::string, std::optional<Period>> HeldSymbols(const std::vector<Bond>& bonds) {
    std::map<std::string, std::optional<Period>> symbols;
    std::map<std::string, bool> held;
    for (const Bond& bond : bonds) {
        const std::string symbol = BondSymbol(bond);
        const auto [place, added] = symbols.try_emplace(symbol, bond.redeemed);
        // Held while any bond of the symbol is; else to the last cashed.
        if (!bond.redeemed) {
            place->second.reset();
            held[symbol] = true;
        } else if (!added && !held[symbol] && place->second < bond.redeemed) {
            place->second = bond.redeemed;
        }
    }
    return symbols;
}

}  // namespace marrowick
