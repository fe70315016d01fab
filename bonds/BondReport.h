#pragma once

// The report of a user's bonds valued in one month: a row per bond and the
// totals, as CSV.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bonds/BondValuation.h"
#include "bonds/Bonds.h"
#include "bonds/Money.h"
#include "bonds/ValueTable.h"
#include "conversion/Period.h"

namespace marrowick {

struct BondReport {
    Period asOf{2000, 1};
    std::vector<Bond> bonds;
    // One per bond, in the same order.
    std::vector<BondValue> values;
    std::int64_t totalIssuePrice = 0;
    std::int64_t totalValue = 0;
    std::int64_t totalInterest = 0;
    // None when a bond's year's interest is unknown.
    std::optional<std::int64_t> totalYtdInterest;
    // The part of totalIssuePrice paid for bonds valued at 0 (NI, and NE
    // unless priced at their issue price): why Value - Issue Price is not
    // Interest in the totals.
    std::int64_t notPayableIssuePrice = 0;
    // The December that the year's interest needs and the values lack.
    std::optional<Period> missingDecember;
};

// The bonds valued in `asOf` by `table` (see ValueBond), with their totals.
// Throws BondValueError for the first bond the table cannot value, and
// PriceArithmeticError or BondValueError for a base unit of 0 or below,
// which gives no shares.
BondReport MakeBondReport(const std::vector<Bond>& bonds, const ValueTable& table, Period asOf,
                          std::int32_t baseUnit, NoPayPricing noPay = NoPayPricing::Zero);

// A report made: the report, its CSV text, and what a front end warns of.
struct MadeReport {
    BondReport report;
    std::string text;
    std::vector<std::string> warnings;
};

// The one road to a report, for every front end: the month (`asOf`, or
// the newest the values hold) checked against the values, every bond
// valued in it, the totals, the text and the warnings (a December the
// year's interest lacks). Throws ConversionFailure for values without that
// month, and the failures of MakeBondReport.
MadeReport MakeReport(const std::vector<Bond>& bonds, const ValueTable& table,
                      std::optional<Period> asOf, std::int32_t baseUnit, NoPayPricing noPay);

// The totals of bonds valued: every sum of a BondReport.
void AddToTotals(BondReport& totals, const BondValue& value);

// The report as CSV, lines ended by CR LF:
// Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,Interest,
// YTD Interest,Final Maturity,Note,Shares,Value Month
// then a row per bond, and a last row "Total,,,,," with the sums of Issue
// Price, Value, Interest and YTD Interest. Money in dollars with two
// decimals, months MM/YYYY; a year's interest that is unknown is empty.
std::string BondReportText(const BondReport& report);

// What a front end says when the values lack the December the year's
// interest needs.
std::string MissingDecemberWarning(Period december, Period asOf);

// What a front end says next to the totals when some of the issue price is
// of bonds valued at 0: "of which $50.00 paid for bonds not yet payable";
// empty when none is.
std::string NotPayableText(const BondReport& report);

}  // namespace marrowick
