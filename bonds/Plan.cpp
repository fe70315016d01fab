// When to cash: each held bond's next milestone and what waiting gains.
#include "bonds/Plan.h"

#include "bonds/BondsFile.h"
#include "bonds/Money.h"
#include "conversion/CsvReader.h"
#include "conversion/Failures.h"

namespace marrowick {
namespace {

// The bond's value in `month`, where the values hold that month.
std::optional<std::int64_t> ValueIn(const Bond& bond, const ValueTable& table, Period month) {
    // The order matters: the month is looked up only once the table is known to hold it, and a
    // blank unit becomes none here, so that the caller shows an empty cell and not an amount of
    // zero.
    if (!table.Holds(month)) return std::nullopt;
    const std::optional<UnitValue> unit = table.Value(month, SeriesLetter(bond.series), bond.issue);
    if (!unit || unit->kind == MonthValueKind::Blank) return std::nullopt;
    return ValueBond(bond, table, month, 100).value;
}

// The bond's face: what its value reaches at original maturity.
std::int64_t Face(const Bond& bond) {
    if (bond.form == BondForm::Paper) return bond.denominationCents;
    // An electronic bond's denomination is the amount paid, so it is scaled by the series: at 8
    // units per hundred, 2500 cents paid give 2500 * 8 / 4 = 5000. Multiplying first keeps the
    // integer division from cutting early.
    return bond.denominationCents * RowOf(bond.series).electronicUnitsPerHundred / 4;
}

// The first milestone after `asOf`.
void NextMilestone(PlanRow& row, Period asOf) {
    const Bond& bond = row.bond;
    const Period maturity = FinalMaturity(bond);
    const std::optional<Period> original = OriginalMaturity(bond);
    // The first entry that qualifies wins, so these must stay in order of time. A milestone the
    // bond doesn't have is none and is passed over.
    const std::pair<Milestone, std::optional<Period>> milestones[] = {
        {Milestone::Payable, bond.issue.Plus(HoldingMonths(bond.issue))},
        {Milestone::PenaltyEnds,
         HasPenaltyYears(bond) ? std::optional(bond.issue.Plus(kPenaltyYears * 12)) : std::nullopt},
        {Milestone::OriginalMaturity, original},
        {Milestone::FinalMaturity, maturity},
    };
    for (const auto& [milestone, month] : milestones) {
        // A milestone that falls in `asOf` itself counts as reached.
        if (!month || *month <= asOf) continue;
        row.milestone = milestone;
        row.milestoneMonth = *month;
        return;
    }
    // Nothing lies ahead, so the month given is the final maturity, which is `asOf` or earlier.
    row.milestone = Milestone::StoppedEarning;
    row.milestoneMonth = maturity;
}

std::string Money(const std::optional<std::int64_t>& cents) {
    return cents ? MoneyText(*cents) : std::string();
}

// Hundredths of a percent as "3.47", "-0.05".
std::string PercentText(std::int64_t basisPoints) { return MoneyText(basisPoints); }

}  // namespace

std::string_view MilestoneName(Milestone milestone) {
    switch (milestone) {
        case Milestone::Payable:
            return "payable";
        case Milestone::PenaltyEnds:
            return "penalty ends";
        case Milestone::OriginalMaturity:
            return "original maturity";
        case Milestone::FinalMaturity:
            return "final maturity";
        case Milestone::StoppedEarning:
            break;
    }
    return "stopped earning";
}

std::optional<Period> OriginalMaturity(const Bond& bond) {
    if (bond.series != BondSeries::EE || bond.issue < Period(1993, 3)) return std::nullopt;
    // The term goes by issue month: issued 04/1995 it is 18 years, 05/1995 is 17, and from 06/2003
    // on it is 20.
    const int years = bond.issue < Period(1995, 5) ? 18 : bond.issue < Period(2003, 6) ? 17 : 20;
    return bond.issue.Plus(years * 12);
}

Plan MakePlan(const std::vector<Bond>& bonds, const ValueTable& table, std::optional<Period> asOf) {
    if (!asOf) asOf = table.Newest();
    if (!asOf) throw ConversionFailure("The values hold no month");
    // ValueBond is called for this month below without the check that ValueIn makes, so a month
    // the table lacks has to stop here.
    if (!table.Holds(*asOf)) {
        throw ConversionFailure("The values hold no month " + asOf->SlashText());
    }
    Plan plan;
    plan.asOf = *asOf;
    for (const Bond& bond : bonds) {
        // A bond cashed is no longer the owner's to plan for.
        if (bond.redeemed && *bond.redeemed < *asOf) continue;
        PlanRow row;
        row.bond = bond;
        row.value = ValueBond(bond, table, *asOf, 100);
        row.inOne = ValueIn(bond, table, asOf->Plus(1));
        row.inThree = ValueIn(bond, table, asOf->Plus(3));
        row.inSix = ValueIn(bond, table, asOf->Plus(6));
        NextMilestone(row, *asOf);
        if (row.milestone != Milestone::StoppedEarning) {
            // A final maturity beyond the table leaves this and the gain empty; only original
            // maturity has a known amount, the face, to fall back on. `guaranteed` marks that the
            // figure didn't come from the table.
            row.valueAtMilestone = ValueIn(bond, table, row.milestoneMonth);
            if (!row.valueAtMilestone && row.milestone == Milestone::OriginalMaturity) {
                row.valueAtMilestone = Face(bond);
                row.guaranteed = true;
            }
            if (row.valueAtMilestone) row.gainByWaiting = *row.valueAtMilestone - row.value.value;
        }
        // `before` is the divisor below, hence the test for more than zero.
        if (const std::optional<std::int64_t> before = ValueIn(bond, table, asOf->Plus(-12));
            before && *before > 0 && bond.issue <= asOf->Plus(-12)) {
            // Rounded to the nearest hundredth, half away from zero.
            const std::int64_t scaled = (row.value.value - *before) * 10000;
            // Integer division cuts toward zero, so half the divisor is added with the sign of
            // `scaled`: from 300 to 302 cents, (20000 + 150) / 300 = 67, written "0.67".
            row.growthBasisPoints = (scaled + (scaled >= 0 ? *before / 2 : -*before / 2)) / *before;
        }
        plan.rows.push_back(row);
    }
    return plan;
}

std::string PlanText(const Plan& plan) {
    std::string text =
        "Serial Number,Series,Form,Denomination,Issue Date,Value,In 1 Month,In 3 Months,"
        "In 6 Months,Next Milestone,Milestone Month,Value At Milestone,Gain By Waiting,"
        "Growth Last 12 Months,Note,Value Month\r\n";
    const std::string month = plan.asOf.SlashText();
    std::int64_t value = 0;
    // Each month ahead's total, while every bond has that month.
    std::int64_t sums[3] = {0, 0, 0};
    bool whole[3] = {true, true, true};
    for (const PlanRow& row : plan.rows) {
        const Bond& bond = row.bond;
        std::string note(NoteCode(row.value.note));
        if (row.guaranteed) note += note.empty() ? "guaranteed" : " guaranteed";
        // The cells follow the order of the heading above. Only the serial number is free text
        // that may need quoting; amounts use MoneyText, which puts in no commas.
        const std::string cells[] = {
            CsvField(bond.serialNumber),
            std::string(SeriesName(bond.series)),
            FormName(bond.form),
            MoneyText(bond.denominationCents),
            bond.issue.SlashText(),
            MoneyText(row.value.value),
            Money(row.inOne),
            Money(row.inThree),
            Money(row.inSix),
            std::string(MilestoneName(row.milestone)),
            row.milestoneMonth.SlashText(),
            Money(row.valueAtMilestone),
            Money(row.gainByWaiting),
            row.growthBasisPoints ? PercentText(*row.growthBasisPoints) : std::string(),
            note,
            month};
        for (std::size_t k = 0; k < std::size(cells); ++k) {
            if (k > 0) text += ',';
            text += cells[k];
        }
        text += "\r\n";
        value += row.value.value;
        const std::optional<std::int64_t>* ahead[3] = {&row.inOne, &row.inThree, &row.inSix};
        for (std::size_t k = 0; k < 3; ++k) {
            // One bond without a value clears the flag for good, and the total is then left empty,
            // since a partial sum would look like a full one. With no bonds the flags stay set and
            // the totals read "0.00".
            whole[k] = whole[k] && ahead[k]->has_value();
            if (whole[k]) sums[k] += **ahead[k];
        }
    }
    const auto total = [&](std::size_t k) { return whole[k] ? MoneyText(sums[k]) : std::string(); };
    // Five commas bring the value to the sixth column, and the later seven skip the six columns
    // from Next Milestone to Note. A column added to the heading has to be counted here too.
    text += "Total,,,,," + MoneyText(value) + "," + total(0) + "," + total(1) + "," + total(2) +
            ",,,,,,," + month + "\r\n";
    return text;
}

}  // namespace marrowick
