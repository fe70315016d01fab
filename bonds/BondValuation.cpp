// What one bond is worth in a month.
#include "bonds/BondValuation.h"

#include <algorithm>

namespace marrowick {
namespace {

// n / d rounded to the nearest integer, half up; n >= 0, d > 0.
std::int64_t RoundedQuotient(std::int64_t n, std::int64_t d) { return (2 * n + d) / (2 * d); }

// The bond's share of a $25 unit's value `cents`.
std::int64_t Scaled(const Bond& bond, std::int64_t cents) {
    if (bond.form == BondForm::Paper) return RoundedQuotient(bond.denominationCents * cents, 2500);
    // $100 paid is 4 units of an I bond's table, 8 of an EE bond's.
    const std::int64_t unitsPerHundred = RowOf(bond.series).electronicUnitsPerHundred;
    return RoundedQuotient(bond.denominationCents * unitsPerHundred * cents, 10000);
}

// "Line 7 of the bonds file: " or, for a bond typed in, "The EE bond of 01/1999: ".
std::string Whose(const Bond& bond) {
    if (bond.line != 0) return "Line " + std::to_string(bond.line) + " of the bonds file: ";
    return "The " + std::string(SeriesName(bond.series)) + " bond of " + bond.issue.SlashText() +
           ": ";
}

// The table's value of `bond` in `month`, which it must have: the bond was
// issued by then.
UnitValue TableValue(const Bond& bond, const ValueTable& table, Period month) {
    const std::optional<UnitValue> unit = table.Value(month, SeriesLetter(bond.series), bond.issue);
    if (!unit || unit->kind == MonthValueKind::Blank) {
        throw BondValueError(Whose(bond) + "the values of " + month.SlashText() +
                             " give no value for series " + std::string(SeriesName(bond.series)) +
                             " issued in " + bond.issue.SlashText());
    }
    return *unit;
}

// Whether the bond's value grows every month (I bonds, EE bonds issued from
// May 1997) rather than every six months from its issue month.
bool GrowsMonthly(const Bond& bond) {
    const std::optional<Period>& from = RowOf(bond.series).monthlyFrom;
    return from && bond.issue >= *from;
}

// The first month from `from` on in which the bond's rule lets it grow.
Period AccrualByRule(const Bond& bond, Period from) {
    if (GrowsMonthly(bond)) return from;
    const int age = from.Number() - bond.issue.Number();
    return bond.issue.Plus((age + 5) / 6 * 6);
}

// The next month after `asOf` in which a payable bond of value `cents` grows.
Period NextAccrual(const Bond& bond, const ValueTable& table, Period asOf, std::int32_t cents,
                   Period finalMaturity) {
    Period month = asOf.Next();
    for (; table.Holds(month) && month <= finalMaturity; month = month.Next()) {
        const std::optional<UnitValue> later =
            table.Value(month, SeriesLetter(bond.series), bond.issue);
        if (later && later->kind == MonthValueKind::Value && later->cents > cents) return month;
    }
    return std::min(AccrualByRule(bond, month), finalMaturity);
}

}  // namespace

std::string_view NoteCode(BondNote note) {
    switch (note) {
        case BondNote::None:
            return "";
        case BondNote::NotIssued:
            return "NI";
        case BondNote::NotEligible:
            return "NE";
        case BondNote::Penalty:
            return "P5";
        case BondNote::Matured:
            return "MA";
        case BondNote::Redeemed:
            return "RD";
    }
    return "";
}

std::string NoteMeaning(BondNote note) {
    switch (note) {
        case BondNote::NotIssued:
            return "NI: not yet issued in the month of the values";
        case BondNote::NotEligible:
            return "NE: not yet payable; the Treasury's table says NO PAY";
        case BondNote::Penalty:
            return "P5: younger than five years; the value holds the three months' interest "
                   "penalty";
        case BondNote::Matured:
            return "MA: at or past final maturity, earning no more interest";
        case BondNote::Redeemed:
            return "RD: cashed before the month of the values; outside the totals";
        case BondNote::None:
            break;
    }
    return "";
}

BondValue ValueBond(const Bond& bond, const ValueTable& table, Period asOf, std::int32_t baseUnit,
                    NoPayPricing noPay) {
    BondValue result;
    result.issuePrice = IssuePriceCents(bond);
    result.finalMaturity = FinalMaturity(bond);
    result.shares = SharesText(bond, baseUnit);
    if (bond.issue > asOf) {
        result.note = BondNote::NotIssued;
        result.ytdInterest = 0;
        return result;
    }
    // Valued at its redemption month, never later.
    if (bond.redeemed && asOf > *bond.redeemed) {
        result.note = BondNote::Redeemed;
        result.ytdInterest = 0;
        return result;
    }
    const UnitValue now = TableValue(bond, table, asOf);
    if (now.kind == MonthValueKind::NoPay) {
        result.note = BondNote::NotEligible;
        result.nextAccrual = bond.issue.Plus(HoldingMonths(bond.issue));
        result.value = noPay == NoPayPricing::IssuePrice ? result.issuePrice : 0;
        result.ytdInterest = 0;
        return result;
    }
    result.value = Scaled(bond, now.cents);
    result.interest = result.value - result.issuePrice;

    // The year's interest: from the value in the December before, or from
    // the issue price when the bond was then not yet issued or not payable.
    const Period december(asOf.Year() - 1, 12);
    if (table.Holds(december)) {
        std::int64_t start = result.issuePrice;
        if (bond.issue <= december) {
            const UnitValue then = TableValue(bond, table, december);
            if (then.kind == MonthValueKind::Value) start = Scaled(bond, then.cents);
        }
        result.ytdInterest = result.value - start;
    }

    if (asOf < result.finalMaturity) {
        result.nextAccrual = NextAccrual(bond, table, asOf, now.cents, result.finalMaturity);
    }
    if (asOf >= result.finalMaturity) {
        result.note = BondNote::Matured;
    } else if (HasPenaltyYears(bond) && asOf < bond.issue.Plus(kPenaltyYears * 12)) {
        result.note = BondNote::Penalty;
    }
    return result;
}

}  // namespace marrowick
