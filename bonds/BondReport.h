#pragma once

// The report of a user's bonds valued in one month: a row per bond and the
// totals, as CSV.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    // The bonds at or past final maturity (MA): how many, their sums, and
    // the month the first of them stopped earning.
    std::size_t stoppedCount = 0;
    std::int64_t stoppedIssuePrice = 0;
    std::int64_t stoppedValue = 0;
    std::int64_t stoppedInterest = 0;
    std::optional<Period> stoppedSince;
};

// The report's columns, in order; money in whole cents.
struct ReportColumn {
    std::string_view name;
    bool money;
};
inline constexpr std::array<ReportColumn, 14> kReportColumns = {{
    {"Serial Number", false},
    {"Series", false},
    {"Form", false},
    {"Denomination", true},
    {"Issue Date", false},
    {"Issue Price", true},
    {"Value", true},
    {"Interest", true},
    {"YTD Interest", true},
    {"Next Accrual", false},
    {"Final Maturity", false},
    {"Note", false},
    {"Shares", false},
    {"Value Month", false},
}};

// One cell of a report: a text, or for money an amount (none: empty).
struct ReportCell {
    std::string text;
    std::optional<std::int64_t> cents;
};
using ReportRow = std::array<ReportCell, kReportColumns.size()>;

// The rows of the report, every form of it: one per bond, "Total", and
// "Stopped earning" where a bond has.
std::vector<ReportRow> ReportRows(const BondReport& report);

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

// The report as CSV, lines ended by CR LF: the columns above, then a row per
// bond, a row "Total,,,,," with the sums of Issue Price, Value, Interest and
// YTD Interest, and where bonds have stopped earning a row "Stopped
// earning" with their count and sums and the month the first stopped.
// Money in dollars with two decimals, months MM/YYYY; a year's interest
// that is unknown is empty.
std::string BondReportText(const BondReport& report);

// The report as one self-contained page to print or keep (no script, no
// file or address outside it): a title with the value month and the date
// `made` (YYYY-MM-DD), the table with money as "$7,216.00", the totals,
// what has stopped earning, a legend of the notes and of Shares, and the
// bonds file's name. Black on white; on paper the table's head is repeated
// on every page.
std::string BondReportPage(const BondReport& report, std::string_view bondsFile,
                           std::string_view made, std::int32_t baseUnit);

// `text` with &, <, >, " and ' written as HTML's entities.
std::string HtmlEscaped(std::string_view text);
// The frame of every page the reports write: the head with the print and
// colour rules, a title, who made it when from which file, then `body`.
std::string HtmlPage(std::string_view title, std::string_view made, std::string_view bondsFile,
                     const std::string& body);

// "4 bonds have stopped earning: $12,146.82, the first since 05/1995; their
// interest was taxable in the year each reached final maturity"; empty
// where none has.
std::string StoppedEarningText(const BondReport& report);

// What Shares means, for prices of `baseUnit`.
std::string SharesMeaning(std::int32_t baseUnit);

// What a front end says when the values lack the December the year's
// interest needs.
std::string MissingDecemberWarning(Period december, Period asOf);

// What a front end says next to the totals when some of the issue price is
// of bonds valued at 0: "of which $50.00 paid for bonds not yet payable";
// empty when none is.
std::string NotPayableText(const BondReport& report);

}  // namespace marrowick
