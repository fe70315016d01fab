#pragma once

// When to cash: each held bond's value now and in the months ahead, its
// next milestone and what waiting for it gains, and its growth over the
// last twelve months. Facts from the published values, not advice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bonds/BondValuation.h"
#include "bonds/Bonds.h"
#include "bonds/ValueTable.h"
#include "conversion/Period.h"

namespace marrowick {

// A bond's milestones, in the order of its life.
enum class Milestone { Payable, PenaltyEnds, OriginalMaturity, FinalMaturity, StoppedEarning };

// "payable", "penalty ends", "original maturity", "final maturity",
// "stopped earning".
std::string_view MilestoneName(Milestone milestone);

// The month an EE bond's value reaches at least its face, which the
// Treasury makes up to at that month: 18 years from issue for March 1993 to
// April 1995, 17 for May 1995 to May 2003, 20 from June 2003; none for an
// older EE bond and for other series.
std::optional<Period> OriginalMaturity(const Bond& bond);

// One bond's row; amounts in cents.
struct PlanRow {
    Bond bond;
    BondValue value;
    // The value 1, 3 and 6 months after the month of the plan, where the
    // values hold it.
    std::optional<std::int64_t> inOne;
    std::optional<std::int64_t> inThree;
    std::optional<std::int64_t> inSix;
    Milestone milestone = Milestone::FinalMaturity;
    Period milestoneMonth{2000, 1};
    std::optional<std::int64_t> valueAtMilestone;
    std::optional<std::int64_t> gainByWaiting;
    // The value at original maturity beyond the values: the face, which
    // the Treasury guarantees.
    bool guaranteed = false;
    // (Value - the value twelve months before) / that value, in hundredths
    // of a percent, where the values reach back.
    std::optional<std::int64_t> growthBasisPoints;
};

struct Plan {
    Period asOf{2000, 1};
    std::vector<PlanRow> rows;
};

// The plan in `asOf` (none: the newest month of the values) of the bonds
// still held then. Throws ConversionFailure for values without that month
// and the failures of ValueBond.
Plan MakePlan(const std::vector<Bond>& bonds, const ValueTable& table, std::optional<Period> asOf);

// The plan as CSV, lines ended by CR LF:
// Serial Number,Series,Form,Denomination,Issue Date,Value,In 1 Month,In 3 Months,
// In 6 Months,Next Milestone,Milestone Month,Value At Milestone,Gain By Waiting,
// Growth Last 12 Months,Note,Value Month
// then a row per bond and a row "Total" of Value and of each In N Months
// that every bond has.
std::string PlanText(const Plan& plan);

}  // namespace marrowick
