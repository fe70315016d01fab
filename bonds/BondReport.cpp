// The report of a user's bonds in one month.
#include "bonds/BondReport.h"

#include "bonds/BondsFile.h"
#include "conversion/CsvReader.h"
#include "conversion/Failures.h"

namespace marrowick {

// Values a list of bonds for one month of a value table and lays the result out as CSV text and as
// a printable HTML page. Each bond is valued and added to running totals held in a BondReport, the
// state that the later steps read. One row builder turns that report into cells that carry both
// plain text and, for money, the cents, so the CSV and the page show the same rows in the same
// order. The totals must be complete before rows or sentences are made from them.
BondReport MakeBondReport(const std::vector<Bond>& bonds, const ValueTable& table, Period asOf,
                          std::int32_t baseUnit, NoPayPricing noPay) {
    // As a price list refuses it; below 0 the shares would be negative.
    if (baseUnit == 0) throw PriceArithmeticError("Floating point division by zero");
    // Checked before the loop, so a bad base unit is refused even when the list of bonds is empty.
    if (baseUnit < 0) {
        throw BondValueError("The base unit " + std::to_string(baseUnit) +
                             " is below 0, which gives no shares; use a whole number above 0");
    }
    BondReport report;
    report.asOf = asOf;
    report.bonds = bonds;
    // The sum has to start as an engaged 0: AddToTotals adds only to a total that is present, so
    // an empty start would stay empty whatever the bonds hold.
    report.totalYtdInterest = 0;
    for (const Bond& bond : bonds) {
        BondValue value = ValueBond(bond, table, asOf, baseUnit, noPay);
        // Totals are taken before the value is moved into the report. Values are pushed in the
        // order of the bonds, so values[i] belongs to bonds[i], which ReportRows relies on.
        AddToTotals(report, value);
        report.values.push_back(std::move(value));
    }
    // An empty total means that some counted bond had no year-to-date figure, which is put down to
    // the December before the report's year. For a report in May 2021 that is December 2020. With
    // no bonds the total stays 0 and nothing is marked missing.
    if (!report.totalYtdInterest) report.missingDecember = Period(asOf.Year() - 1, 12);
    return report;
}

// Settles the month first, then values, then writes the text, then gathers warnings. Without a
// month given it takes the table's newest; a table with no months, or without the month asked for,
// ends in a ConversionFailure before any bond is valued.
MadeReport MakeReport(const std::vector<Bond>& bonds, const ValueTable& table,
                      std::optional<Period> asOf, std::int32_t baseUnit, NoPayPricing noPay) {
    if (!asOf) asOf = table.Newest();
    if (!asOf) throw ConversionFailure("The values hold no month");
    if (!table.Holds(*asOf))
        throw ConversionFailure("The values hold no month " + asOf->SlashText());
    MadeReport made;
    made.report = MakeBondReport(bonds, table, *asOf, baseUnit, noPay);
    made.text = BondReportText(made.report);
    // A missing December costs only the year-to-date figures, so it becomes a warning and the
    // report is still returned.
    if (made.report.missingDecember) {
        made.warnings.push_back(MissingDecemberWarning(*made.report.missingDecember, *asOf));
    }
    return made;
}

// Adds one bond to the sums. A redeemed bond is left out here but keeps its row in the report, so
// adding up a column by hand can give more than the Total row.
void AddToTotals(BondReport& totals, const BondValue& value) {
    // A bond cashed before the month is no longer the owner's.
    if (value.note == BondNote::Redeemed) return;
    totals.totalIssuePrice += value.issuePrice;
    totals.totalValue += value.value;
    totals.totalInterest += value.interest;
    // A bond that cost something but is worth 0 this month still counts in the total issue price;
    // this part is kept apart so that NotPayableText can explain it.
    if (value.value == 0 && value.issuePrice != 0) totals.notPayableIssuePrice += value.issuePrice;
    if (value.note == BondNote::Matured) {
        ++totals.stoppedCount;
        totals.stoppedIssuePrice += value.issuePrice;
        totals.stoppedValue += value.value;
        totals.stoppedInterest += value.interest;
        // Keeps the earliest final maturity. With 03/2015, 07/2012 and 01/2018 in turn it holds
        // 03/2015, then 07/2012, and stays there.
        if (!totals.stoppedSince || value.finalMaturity < *totals.stoppedSince) {
            totals.stoppedSince = value.finalMaturity;
        }
    }
    if (value.ytdInterest && totals.totalYtdInterest) {
        *totals.totalYtdInterest += *value.ytdInterest;
    } else {
        // One missing figure empties the sum for good, since a partial sum would pass for a full
        // one. Figures of 120, none and 80 cents give 120, then empty, and the 80 does not revive
        // it.
        totals.totalYtdInterest.reset();
    }
}

namespace {

ReportCell Text(std::string text) { return {std::move(text), std::nullopt}; }
// The cents go along with the text so that the page can format the amount its own way, while the
// CSV uses the text.
ReportCell Money(std::int64_t cents) { return {MoneyText(cents), cents}; }
ReportCell Month(const std::optional<Period>& month) {
    return Text(month ? month->SlashText() : std::string());
}

}  // namespace

// Works through the text once, character by character, so the ampersands it writes are not escaped
// again: a<b becomes a&lt;b. Bytes of multi-byte UTF-8 characters fall to the default case and
// pass unchanged.
std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

namespace {

std::string Escaped(std::string_view text) { return HtmlEscaped(text); }

}  // namespace

// Gives one row per bond in the bonds' order, then the Total row, then a row for stopped bonds if
// there are any. The cells' positions must match kReportColumns, because headings and money
// alignment are looked up by the same index.
std::vector<ReportRow> ReportRows(const BondReport& report) {
    std::vector<ReportRow> rows;
    rows.reserve(report.bonds.size() + 2);
    const ReportCell month = Text(report.asOf.SlashText());
    for (std::size_t i = 0; i < report.bonds.size(); ++i) {
        const Bond& bond = report.bonds[i];
        const BondValue& value = report.values[i];
        rows.push_back({Text(bond.serialNumber), Text(std::string(SeriesName(bond.series))),
                        Text(FormName(bond.form)), Money(bond.denominationCents),
                        Text(bond.issue.SlashText()), Money(value.issuePrice), Money(value.value),
                        Money(value.interest),
                        value.ytdInterest ? Money(*value.ytdInterest) : ReportCell{},
                        Month(value.nextAccrual), Text(value.finalMaturity.SlashText()),
                        Text(std::string(NoteCode(value.note))), Text(value.shares), month});
    }
    // Cells not set here stay empty. The fixed indexes follow the order of the bond rows above: 5
    // is the issue price, 8 the year-to-date interest, 13 the month. A new column in between
    // shifts them.
    ReportRow total{};
    total[0] = Text("Total");
    total[5] = Money(report.totalIssuePrice);
    total[6] = Money(report.totalValue);
    total[7] = Money(report.totalInterest);
    if (report.totalYtdInterest) total[8] = Money(*report.totalYtdInterest);
    total[13] = month;
    rows.push_back(total);
    if (report.stoppedCount > 0) {
        ReportRow stopped{};
        stopped[0] = Text("Stopped earning");
        stopped[1] = Text(std::to_string(report.stoppedCount) +
                          (report.stoppedCount == 1 ? " bond" : " bonds"));
        stopped[5] = Money(report.stoppedIssuePrice);
        stopped[6] = Money(report.stoppedValue);
        stopped[7] = Money(report.stoppedInterest);
        stopped[10] = Month(report.stoppedSince);
        stopped[11] = Text(std::string(NoteCode(BondNote::Matured)));
        stopped[13] = month;
        rows.push_back(stopped);
    }
    return rows;
}

std::string BondReportText(const BondReport& report) {
    std::string text;
    for (std::size_t k = 0; k < kReportColumns.size(); ++k) {
        // Column names are written as they stand, whereas the cells below pass through CsvField.
        text += (k > 0 ? "," : "") + std::string(kReportColumns[k].name);
    }
    text += "\r\n";
    for (const ReportRow& row : ReportRows(report)) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k > 0) text += ",";
            text += CsvField(row[k].text);
        }
        text += "\r\n";
    }
    return text;
}

// Returns an empty string when no bond has stopped, which BondReportPage takes as leaving the
// paragraph out. The sentence has no full stop; the page adds it.
std::string StoppedEarningText(const BondReport& report) {
    if (report.stoppedCount == 0 || !report.stoppedSince) return "";
    const std::string value = DollarsText(report.stoppedValue);
    if (report.stoppedCount == 1) {
        return "1 bond has stopped earning: " + value + ", since " +
               report.stoppedSince->SlashText() +
               "; its interest was taxable in the year it reached final maturity";
    }
    return std::to_string(report.stoppedCount) + " bonds have stopped earning: " + value +
           ", the first since " + report.stoppedSince->SlashText() +
           "; their interest was taxable in the year each reached final maturity";
}

std::string SharesMeaning(std::int32_t baseUnit) {
    return "Shares: what to enter in your finance program as the number of shares of the "
           "bond's symbol, so that shares \xC3\x97 price = value for prices of base unit " +
           std::to_string(baseUnit);
}

// Title, time and file name are escaped here, so callers pass them raw. The body goes in as it is,
// so whoever builds it must have escaped its text already.
std::string HtmlPage(std::string_view title, std::string_view made, std::string_view bondsFile,
                     const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           Escaped(title) +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; color: #000; background: #fff; }\n"
           "h1 { font-size: 14pt; }\n"
           "h2 { font-size: 12pt; }\n"
           "table { border-collapse: collapse; width: 100%; margin-bottom: 1em; }\n"
           "th, td { border: 1px solid #000; padding: 2px 4px; text-align: left; }\n"
           "th.money, td.money { text-align: right; }\n"
           "thead { display: table-header-group; }\n"
           "tr { page-break-inside: avoid; }\n"
           "tr.sum td { font-weight: bold; }\n"
           "@page { size: auto; margin: 12mm; }\n"
           "@media print { body { font-size: 8pt; } }\n"
           "</style>\n</head>\n<body>\n<h1>" +
           Escaped(title) + "</h1>\n<p>Made " + Escaped(made) + " from the bonds file " +
           Escaped(bondsFile) + ".</p>\n" + body + "</body>\n</html>\n";
}

std::string BondReportPage(const BondReport& report, std::string_view bondsFile,
                           std::string_view made, std::int32_t baseUnit) {
    const std::string title = "Savings bonds valued in " + report.asOf.SlashText();
    std::string page = "<table>\n<thead>\n<tr>";
    for (const ReportColumn& column : kReportColumns) {
        page += column.money ? "<th class=\"money\">" : "<th>";
        page += std::string(column.name) + "</th>";
    }
    page += "</tr>\n</thead>\n<tbody>\n";
    const std::vector<ReportRow> rows = ReportRows(report);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows past the number of bonds are the sums, which the style sheet sets in bold. This
        // holds only while ReportRows puts the bonds first.
        page += r < report.bonds.size() ? "<tr>" : "<tr class=\"sum\">";
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const ReportCell& cell = rows[r][k];
            page += kReportColumns[k].money ? "<td class=\"money\">" : "<td>";
            // Tests whether cents are present, not whether they are nonzero: an amount of 0 is
            // still printed as money, and a missing year-to-date figure leaves the cell blank.
            page += cell.cents ? DollarsText(*cell.cents) : Escaped(cell.text);
            page += "</td>";
        }
        page += "</tr>\n";
    }
    page += "</tbody>\n</table>\n";
    if (const std::string stopped = StoppedEarningText(report); !stopped.empty()) {
        page += "<p>" + Escaped(stopped) + ".</p>\n";
    }
    if (const std::string notPayable = NotPayableText(report); !notPayable.empty()) {
        page += "<p>Issue Price: " + Escaped(notPayable) + ".</p>\n";
    }
    page += "<p>Notes: ";
    const BondNote notes[] = {BondNote::NotIssued, BondNote::NotEligible, BondNote::Penalty,
                              BondNote::Matured, BondNote::Redeemed};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        page += (i > 0 ? "; " : "") + Escaped(NoteMeaning(notes[i]));
    }
    page += ".</p>\n<p>" + Escaped(SharesMeaning(baseUnit)) + ".</p>\n";
    return HtmlPage(title, made, bondsFile, page);
}

std::string MissingDecemberWarning(Period december, Period asOf) {
    return "The values hold no month " + december.SlashText() +
           ", so the YTD Interest is left empty; add the values of " + december.SlashText() +
           " (a download of " + december.Text() + ".." + asOf.Text() +
           ", or the value file of that month beside the other: a further INPUT before OUTPUT, or "
           "a second Values from a file)";
}

// Returns an empty string when there is nothing to explain; otherwise a phrase that reads on from
// the "Issue Price: " the page puts before it.
std::string NotPayableText(const BondReport& report) {
    if (report.notPayableIssuePrice == 0) return "";
    return "of which " + DollarsText(report.notPayableIssuePrice) +
           " paid for bonds not yet issued or not yet payable, valued at 0";
}

}  // namespace marrowick
