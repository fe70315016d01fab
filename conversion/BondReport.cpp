// The report of a user's bonds in one month.
#include "conversion/BondReport.h"

#include "conversion/BondsFile.h"

namespace marrowick {

// Values a list of bonds in one month, sums the amounts in cents, and turns the result into CSV.
// MakeBondReport calls ValueBond per bond and appends each result in input order; BondReportText
// relies on that, pairing bonds[i] with values[i]. Amounts stay integer cents until MoneyText
// formats them. An exception from ValueBond passes through, so no partial report is returned.
BondReport MakeBondReport(const std::vector<Bond>& bonds, const ValueTable& table, Period asOf,
                          std::int32_t baseUnit, NoPayPricing noPay) {
    BondReport report;
    report.asOf = asOf;
    report.bonds = bonds;
    // Engages the optional, which starts out as none. Without this the test in the loop would fail
    // for the first bond and the total would stay unknown.
    report.totalYtdInterest = 0;
    for (const Bond& bond : bonds) {
        BondValue value = ValueBond(bond, table, asOf, baseUnit, noPay);
        report.totalIssuePrice += value.issuePrice;
        report.totalValue += value.value;
        report.totalInterest += value.interest;
        // One unknown bond makes the total unknown for good: after the reset this test fails for
        // the later bonds too.
        if (value.ytdInterest && report.totalYtdInterest) {
            *report.totalYtdInterest += *value.ytdInterest;
        } else {
            report.totalYtdInterest.reset();
        }
        report.values.push_back(std::move(value));
    }
    if (!report.totalYtdInterest) report.missingDecember = Period(asOf.Year() - 1, 12);
    return report;
}

std::string MoneyText(std::int64_t cents) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
    // A remainder below 10 prints as one digit, hence the ".0" below: -305 cents gives 3 and "5",
    // so "-3.05".
    const std::string fraction = std::to_string(magnitude % 100);
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) +
           (fraction.size() == 1 ? ".0" : ".") + fraction;
}

std::string BondReportText(const BondReport& report) {
    std::string text =
        "Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,Interest,"
        "YTD Interest,Final Maturity,Note,Shares\r\n";
    for (std::size_t i = 0; i < report.bonds.size(); ++i) {
        const Bond& bond = report.bonds[i];
        const BondValue& value = report.values[i];
        text += CsvField(bond.serialNumber) + "," + std::string(SeriesName(bond.series)) + "," +
                FormName(bond.form) + "," + MoneyText(bond.denominationCents) + "," +
                bond.issue.SlashText() + "," + MoneyText(value.issuePrice) + "," +
                MoneyText(value.value) + "," + MoneyText(value.interest) + "," +
                (value.ytdInterest ? MoneyText(*value.ytdInterest) : "") + "," +
                value.finalMaturity.SlashText() + "," + std::string(NoteCode(value.note)) + "," +
                value.shares + "\r\n";
    }
    // The five commas put the first sum in the sixth column, Issue Price; the three at the end
    // leave Final Maturity, Note and Shares empty.
    text += "Total,,,,," + MoneyText(report.totalIssuePrice) + "," + MoneyText(report.totalValue) +
            "," + MoneyText(report.totalInterest) + "," +
            (report.totalYtdInterest ? MoneyText(*report.totalYtdInterest) : "") + ",,,\r\n";
    return text;
}

std::string MissingDecemberWarning(Period december, Period asOf) {
    return "The values hold no month " + december.SlashText() +
           ", so the YTD Interest is left empty; add the values of " + december.SlashText() +
           " (a download of " + december.Text() + ".." + asOf.Text() +
           ", or the value file of that month)";
}

}  // namespace marrowick
