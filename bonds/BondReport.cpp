// The report of a user's bonds in one month.
#include "bonds/BondReport.h"

#include "bonds/BondsFile.h"
#include "conversion/CsvReader.h"
#include "conversion/Failures.h"

namespace marrowick {

BondReport MakeBondReport(const std::vector<Bond>& bonds, const ValueTable& table, Period asOf,
                          std::int32_t baseUnit, NoPayPricing noPay) {
    // As a price list refuses it; below 0 the shares would be negative.
    if (baseUnit == 0) throw PriceArithmeticError("Floating point division by zero");
    if (baseUnit < 0) {
        throw BondValueError("The base unit " + std::to_string(baseUnit) +
                             " is below 0, which gives no shares; use a whole number above 0");
    }
    BondReport report;
    report.asOf = asOf;
    report.bonds = bonds;
    report.totalYtdInterest = 0;
    for (const Bond& bond : bonds) {
        BondValue value = ValueBond(bond, table, asOf, baseUnit, noPay);
        AddToTotals(report, value);
        report.values.push_back(std::move(value));
    }
    if (!report.totalYtdInterest) report.missingDecember = Period(asOf.Year() - 1, 12);
    return report;
}

MadeReport MakeReport(const std::vector<Bond>& bonds, const ValueTable& table,
                      std::optional<Period> asOf, std::int32_t baseUnit, NoPayPricing noPay) {
    if (!asOf) asOf = table.Newest();
    if (!asOf) throw ConversionFailure("The values hold no month");
    if (!table.Holds(*asOf))
        throw ConversionFailure("The values hold no month " + asOf->SlashText());
    MadeReport made;
    made.report = MakeBondReport(bonds, table, *asOf, baseUnit, noPay);
    made.text = BondReportText(made.report);
    if (made.report.missingDecember) {
        made.warnings.push_back(MissingDecemberWarning(*made.report.missingDecember, *asOf));
    }
    return made;
}

void AddToTotals(BondReport& totals, const BondValue& value) {
    totals.totalIssuePrice += value.issuePrice;
    totals.totalValue += value.value;
    totals.totalInterest += value.interest;
    if (value.value == 0 && value.issuePrice != 0) totals.notPayableIssuePrice += value.issuePrice;
    if (value.ytdInterest && totals.totalYtdInterest) {
        *totals.totalYtdInterest += *value.ytdInterest;
    } else {
        totals.totalYtdInterest.reset();
    }
}

std::string BondReportText(const BondReport& report) {
    std::string text =
        "Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,Interest,"
        "YTD Interest,Final Maturity,Note,Shares,Value Month\r\n";
    const std::string month = report.asOf.SlashText();
    for (std::size_t i = 0; i < report.bonds.size(); ++i) {
        const Bond& bond = report.bonds[i];
        const BondValue& value = report.values[i];
        text += CsvField(bond.serialNumber) + "," + std::string(SeriesName(bond.series)) + "," +
                FormName(bond.form) + "," + MoneyText(bond.denominationCents) + "," +
                bond.issue.SlashText() + "," + MoneyText(value.issuePrice) + "," +
                MoneyText(value.value) + "," + MoneyText(value.interest) + "," +
                (value.ytdInterest ? MoneyText(*value.ytdInterest) : "") + "," +
                value.finalMaturity.SlashText() + "," + std::string(NoteCode(value.note)) + "," +
                value.shares + "," + month + "\r\n";
    }
    text += "Total,,,,," + MoneyText(report.totalIssuePrice) + "," + MoneyText(report.totalValue) +
            "," + MoneyText(report.totalInterest) + "," +
            (report.totalYtdInterest ? MoneyText(*report.totalYtdInterest) : "") + ",,,," + month +
            "\r\n";
    return text;
}

std::string MissingDecemberWarning(Period december, Period asOf) {
    return "The values hold no month " + december.SlashText() +
           ", so the YTD Interest is left empty; add the values of " + december.SlashText() +
           " (a download of " + december.Text() + ".." + asOf.Text() +
           ", or the value file of that month beside the other: a further INPUT before OUTPUT, or "
           "a second Values from a file)";
}

std::string NotPayableText(const BondReport& report) {
    if (report.notPayableIssuePrice == 0) return "";
    return "of which " + DollarsText(report.notPayableIssuePrice) +
           " paid for bonds not yet issued or not yet payable, valued at 0";
}

}  // namespace marrowick
