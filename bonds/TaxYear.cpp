// The tax year of a user's bonds.
#include "bonds/TaxYear.h"

#include <algorithm>

#include "bonds/BondReport.h"
#include "bonds/BondValuation.h"
#include "bonds/BondsFile.h"
#include "bonds/Money.h"
#include "conversion/CsvReader.h"
#include "conversion/Failures.h"

namespace marrowick {
namespace {

// The bond's value in `month`, the issue price while the table says NO PAY
// (and before issue).
std::int64_t ValueIn(const Bond& bond, const ValueTable& table, Period month) {
    // A month before issue is answered without the table. A bond issued in March 2024 starts tax
    // year 2024 at its issue price, so its interest for the year counts from issue.
    if (bond.issue > month) return IssuePriceCents(bond);
    Bond held = bond;
    // The copy loses its redemption month, so the bond is valued as one still held, whichever
    // month is asked for. The caller's bond keeps its own.
    held.redeemed.reset();
    return ValueBond(held, table, month, 100, NoPayPricing::IssuePrice).value;
}

// The first test that fits wins, so their order decides bonds that fit several. One that matured
// in June 2024 and was cashed in August 2024 is FinalMaturity for 2024, and Redeemed is not
// reached.
TaxEvent EventOf(const Bond& bond, int year) {
    const Period maturity = FinalMaturity(bond);
    if (bond.issue.Year() > year) return TaxEvent::NotIssued;
    if (bond.redeemed && bond.redeemed->Year() < year) return TaxEvent::RedeemedEarlier;
    if (maturity.Year() == year) return TaxEvent::FinalMaturity;
    // Tested before MaturedEarlier: a bond that matured in 2020 and was cashed in 2024 is Redeemed
    // for 2024, but MaturedEarlier for 2021 to 2023.
    if (bond.redeemed && bond.redeemed->Year() == year) return TaxEvent::Redeemed;
    if (maturity.Year() < year) return TaxEvent::MaturedEarlier;
    return TaxEvent::Held;
}

// Called before a value is read, so that a missing month is reported with the tax year that needs
// it. It checks the month as a whole, not whether the bond's own row is in it.
void RequireMonth(const ValueTable& table, Period month, int year) {
    if (table.Holds(month)) return;
    throw ConversionFailure("The values hold no month " + month.SlashText() +
                                ", which the tax year " + std::to_string(year) +
                                " needs; add the value file of that month",
                            MessageEncoding::Utf8);
}

// The month the values hold for `month`: itself, or its stand-in.
Period Held(Period month, const std::map<Period, Period>& standIns) {
    const auto standIn = standIns.find(month);
    return standIn == standIns.end() ? month : standIn->second;
}

// The event is settled first, because it picks the end month, and the two values then give the
// interest figures. Amounts that do not apply stay empty or zero.
TaxRow RowOf(const Bond& bond, const ValueTable& table, int year,
             const std::map<Period, Period>& standIns) {
    TaxRow row;
    row.bond = bond;
    row.issuePrice = IssuePriceCents(bond);
    row.event = EventOf(bond, year);
    row.education = bond.series == BondSeries::I ||
                    (bond.series == BondSeries::EE && bond.issue >= Period(1990, 1));
    const Period maturity = FinalMaturity(bond);
    const Period december(year, 12);
    const Period before(year - 1, 12);
    // These bonds have no interest in the year and ask nothing of the table, so a missing month
    // cannot fail them. Their values stay empty and both methods stay 0.
    if (row.event == TaxEvent::NotIssued || row.event == TaxEvent::RedeemedEarlier) return row;
    if (row.event == TaxEvent::Redeemed) row.eventMonth = bond.redeemed;
    if (row.event == TaxEvent::FinalMaturity) row.eventMonth = maturity;
    // A bond cashed in May 2024 ends its year in May, and one still held ends it in December 2024.
    const Period end = row.eventMonth.value_or(december);
    RequireMonth(table, Held(before, standIns), year);
    RequireMonth(table, Held(end, standIns), year);
    row.valueAtStart = ValueIn(bond, table, Held(before, standIns));
    row.valueAtEnd = ValueIn(bond, table, Held(end, standIns));
    // Kept apart from the event, since a bond that matured in an earlier year and was cashed in
    // this one has the event Redeemed.
    const bool maturedBefore = maturity.Year() < year;
    if (row.event == TaxEvent::FinalMaturity ||
        (row.event == TaxEvent::Redeemed && !maturedBefore)) {
        // Method 1 reports all interest at once, when the bond is cashed or matures: 8000 cents
        // less an issue price of 5000 gives 3000. It stays 0 for a bond cashed after an earlier
        // year's maturity, as that interest belonged to the year of maturity.
        row.method1 = *row.valueAtEnd - row.issuePrice;
    }
    // A bond that earns nothing more has its final value at both ends.
    row.method2 = row.event == TaxEvent::MaturedEarlier ? 0 : *row.valueAtEnd - *row.valueAtStart;
    // What yearly reporting would have covered up to the December before. With an issue price of
    // 5000, a start of 7000 and an end of 7400, this is 2000 and method 2 is 400, together the
    // 2400 earned since issue.
    row.reportedBefore = *row.valueAtStart - row.issuePrice;
    // Tests the redemption itself and not the event, because a bond cashed in its year of maturity
    // has the event FinalMaturity and still needs this figure.
    if (bond.redeemed && bond.redeemed->Year() == year) {
        // The redemption month needs its own check, since the end month above may be the month of
        // maturity instead.
        RequireMonth(table, Held(*bond.redeemed, standIns), year);
        row.form1099 = ValueIn(bond, table, Held(*bond.redeemed, standIns)) - row.issuePrice;
    }
    // Set for bonds still held after maturity and for those cashed this year after an earlier
    // maturity. It explains why their method 1 interest is 0.
    if (maturedBefore) row.note = "interest of " + std::to_string(maturity.Year());
    return row;
}

// An amount that does not apply becomes an empty cell, so it can be told from an amount of zero.
std::string Money(const std::optional<std::int64_t>& cents) {
    return cents ? MoneyText(*cents) : std::string();
}

}  // namespace

std::string_view TaxEventName(TaxEvent event) {
    switch (event) {
        case TaxEvent::Redeemed:
            return "redeemed";
        case TaxEvent::FinalMaturity:
            return "final maturity";
        case TaxEvent::MaturedEarlier:
            return "matured earlier";
        case TaxEvent::RedeemedEarlier:
            return "redeemed earlier";
        case TaxEvent::NotIssued:
            return "not issued";
        case TaxEvent::Held:
            break;
    }
    return "held";
}

std::vector<Period> TaxYearMonths(const std::vector<Bond>& bonds, int year) {
    std::vector<Period> months = {Period(year - 1, 12), Period(year, 12)};
    for (const Bond& bond : bonds) {
        // Asking EventOf rather than comparing years leaves out a bond that was cashed in an
        // earlier year and would have matured in this one.
        if (EventOf(bond, year) == TaxEvent::FinalMaturity) months.push_back(FinalMaturity(bond));
        // Cashed in the year, at final maturity or before it.
        if (bond.redeemed && bond.redeemed->Year() == year) months.push_back(*bond.redeemed);
    }
    // unique drops only neighbouring repeats, so the sort must come first. December 2023, December
    // 2024, March 2024 and March 2024 become December 2023, March 2024 and December 2024.
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

// Rows keep the order of the bonds, one for each, including those not issued or cashed earlier. A
// failure on one bond ends the whole report.
TaxYearReport MakeTaxYear(const std::vector<Bond>& bonds, const ValueTable& table, int year,
                          const std::map<Period, Period>& standIns) {
    TaxYearReport report;
    report.year = year;
    report.rows.reserve(bonds.size());
    for (const Bond& bond : bonds) report.rows.push_back(RowOf(bond, table, year, standIns));
    return report;
}

// TaxYearPage takes its column heads from the first line of this text, splitting it at commas. No
// head may contain a comma, and a changed column must be changed there as well.
std::string TaxYearText(const TaxYearReport& report) {
    std::string text =
        "Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Event,Event Month,"
        "Value At Start,Value At End,Method 1 Interest,Method 2 Interest,Reported Before,"
        "1099-INT Interest,Education,Note\r\n";
    std::int64_t issue = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t method1 = 0;
    std::int64_t method2 = 0;
    std::int64_t before = 0;
    std::int64_t form1099 = 0;
    for (const TaxRow& row : report.rows) {
        const Bond& bond = row.bond;
        // The serial number goes through CsvField. The other cells are joined as they stand, so
        // none of them may bring in a comma or a line break.
        text += CsvField(bond.serialNumber) + "," + std::string(SeriesName(bond.series)) + "," +
                FormName(bond.form) + "," + MoneyText(bond.denominationCents) + "," +
                bond.issue.SlashText() + "," + MoneyText(row.issuePrice) + "," +
                std::string(TaxEventName(row.event)) + "," +
                (row.eventMonth ? row.eventMonth->SlashText() : "") + "," +
                Money(row.valueAtStart) + "," + Money(row.valueAtEnd) + "," +
                MoneyText(row.method1) + "," + MoneyText(row.method2) + "," +
                Money(row.reportedBefore) + "," + Money(row.form1099) + "," +
                (row.education ? "eligible" : "") + "," + row.note + "\r\n";
        issue += row.issuePrice;
        start += row.valueAtStart.value_or(0);
        end += row.valueAtEnd.value_or(0);
        method1 += row.method1;
        method2 += row.method2;
        before += row.reportedBefore.value_or(0);
        form1099 += row.form1099.value_or(0);
    }
    // The commas keep the sums under their columns: five before Issue Price, three to skip Event
    // and Event Month, and two at the end for Education and Note. Denomination is not summed.
    text += "Total,,,,," + MoneyText(issue) + ",,," + MoneyText(start) + "," + MoneyText(end) +
            "," + MoneyText(method1) + "," + MoneyText(method2) + "," + MoneyText(before) + "," +
            MoneyText(form1099) + ",,\r\n";
    return text;
}

// The forms point into the report's rows, so the report must outlive them and its rows must not be
// moved or resized meanwhile.
std::vector<Form8818> Forms8818(const TaxYearReport& report) {
    std::vector<Form8818> forms;
    for (const TaxRow& row : report.rows) {
        const Bond& bond = row.bond;
        // form1099 is set just for bonds cashed in the report's year, so the months found here all
        // lie in that year.
        if (!row.education || !row.form1099 || !bond.redeemed) continue;
        auto form = std::find_if(forms.begin(), forms.end(),
                                 [&](const Form8818& f) { return f.month == *bond.redeemed; });
        if (form == forms.end()) {
            forms.push_back({});
            // push_back may move the vector's storage, which would leave the old iterator
            // dangling, so it is taken anew.
            form = forms.end() - 1;
            form->month = *bond.redeemed;
        }
        if (bond.series == BondSeries::EE && bond.form == BondForm::Paper) {
            form->partOne.push_back(&row);
            form->partOneFace += bond.denominationCents;
            // A paper EE bond is bought at half its face: a denomination of 10000 cents costs
            // 5000.
            form->partOneCost += bond.denominationCents / 2;
        } else {
            form->partTwo.push_back(&row);
            form->partTwoFace += bond.denominationCents;
            form->partTwoCost += bond.denominationCents;
        }
        // Adding the issue price back to the interest gives the full amount paid out: 3000 + 5000
        // = 8000 cents.
        form->proceeds += *row.form1099 + row.issuePrice;
    }
    for (Form8818& form : forms) {
        form.cost = form.partOneCost + form.partTwoCost;
        form.interest = form.proceeds - form.cost;
    }
    // Forms were made in the order their months first turned up among the bonds. Sorting moves the
    // forms but not the rows they point to.
    std::sort(forms.begin(), forms.end(),
              [](const Form8818& a, const Form8818& b) { return a.month < b.month; });
    return forms;
}

namespace {

// The text goes into the markup unchanged, so callers must escape whatever is not fixed text or a
// formatted figure.
std::string Cell(const std::string& text, bool money = false) {
    return std::string(money ? "<td class=\"money\">" : "<td>") + text + "</td>";
}

std::string Dollars(const std::optional<std::int64_t>& cents) {
    return cents ? DollarsText(*cents) : std::string();
}

// The face and the cost are the sums Forms8818 made. They are not added up again from the rows, so
// they must belong to the same part.
std::string BondsPart(const std::vector<const TaxRow*>& rows, std::int64_t face, std::int64_t cost,
                      const std::string& costWhy) {
    std::string part =
        "<table>\n<thead><tr><th>Serial Number</th><th>Issue Date</th>"
        "<th class=\"money\">Face value</th></tr></thead>\n<tbody>\n";
    for (const TaxRow* row : rows) {
        part += "<tr>" + Cell(HtmlEscaped(row->bond.serialNumber)) +
                Cell(row->bond.issue.SlashText()) +
                Cell(DollarsText(row->bond.denominationCents), true) + "</tr>\n";
    }
    part += "<tr class=\"sum\">" + Cell("Total face value") + Cell("") +
            Cell(DollarsText(face), true) + "</tr>\n<tr class=\"sum\">" +
            Cell("Cost (" + costWhy + ")") + Cell("") + Cell(DollarsText(cost), true) +
            "</tr>\n</tbody>\n</table>\n";
    return part;
}

}  // namespace

std::string TaxYearPage(const TaxYearReport& report, std::string_view bondsFile,
                        std::string_view made) {
    const std::string text = TaxYearText(report);
    std::string body = "<table>\n<thead>\n<tr>";
    // Just the head line of the CSV is used, so that page and file share their column names. The
    // rows are built anew below, with dollar formatting.
    const std::string header = text.substr(0, text.find("\r\n"));
    // The money columns: Issue Price, Value At Start ... 1099-INT Interest.
    const auto money = [](std::size_t column) {
        // Columns count from 0, so 3 is Denomination and 5 is Issue Price. Inserting a column
        // shifts these numbers.
        return column == 3 || column == 5 || (column >= 8 && column <= 13);
    };
    std::size_t column = 0;
    for (std::size_t from = 0;; ++column) {
        const std::size_t comma = header.find(',', from);
        // At the last head no comma is found, and substr cuts the oversized length down to the
        // rest of the line. That is why the loop ends after the cell is written, not before.
        body += std::string(money(column) ? "<th class=\"money\">" : "<th>") +
                header.substr(from, comma - from) + "</th>";
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    body += "</tr>\n</thead>\n<tbody>\n";
    std::int64_t sums[7] = {};
    for (const TaxRow& row : report.rows) {
        const Bond& bond = row.bond;
        // The cells must follow the order of the head line, and their money flags must agree with
        // the columns marked as money above.
        body += "<tr>" + Cell(HtmlEscaped(bond.serialNumber)) +
                Cell(std::string(SeriesName(bond.series))) + Cell(FormName(bond.form)) +
                Cell(DollarsText(bond.denominationCents), true) + Cell(bond.issue.SlashText()) +
                Cell(DollarsText(row.issuePrice), true) +
                Cell(std::string(TaxEventName(row.event))) +
                Cell(row.eventMonth ? row.eventMonth->SlashText() : "") +
                Cell(Dollars(row.valueAtStart), true) + Cell(Dollars(row.valueAtEnd), true) +
                Cell(DollarsText(row.method1), true) + Cell(DollarsText(row.method2), true) +
                Cell(Dollars(row.reportedBefore), true) + Cell(Dollars(row.form1099), true) +
                Cell(row.education ? "eligible" : "") + Cell(HtmlEscaped(row.note)) + "</tr>\n";
        // The order is that of the money columns from Issue Price on, because the total row writes
        // the sums by position.
        const std::int64_t values[7] = {
            row.issuePrice, row.valueAtStart.value_or(0),   row.valueAtEnd.value_or(0), row.method1,
            row.method2,    row.reportedBefore.value_or(0), row.form1099.value_or(0)};
        for (std::size_t k = 0; k < 7; ++k) sums[k] += values[k];
    }
    // The first sum stands alone, since Event and Event Month lie between Issue Price and the six
    // money columns that follow one another.
    body += "<tr class=\"sum\">" + Cell("Total") + Cell("") + Cell("") + Cell("", true) + Cell("") +
            Cell(DollarsText(sums[0]), true) + Cell("") + Cell("");
    for (std::size_t k = 1; k < 7; ++k) body += Cell(DollarsText(sums[k]), true);
    body += Cell("") + Cell("") + "</tr>\n</tbody>\n</table>\n";

    std::int64_t proceeds = 0;
    std::int64_t interest = 0;
    // The year's proceeds and interest are added up from the monthly records, so the Form 8815
    // lines agree with the records printed above them. With no eligible bond cashed, both are
    // zero.
    for (const Form8818& form : Forms8818(report)) {
        proceeds += form.proceeds;
        interest += form.interest;
        body += "<h2>Form 8818 record: bonds cashed in " + form.month.SlashText() + "</h2>\n";
        if (!form.partOne.empty()) {
            body += "<p>Part I: Series EE bonds issued after 1989 (paper)</p>\n" +
                    BondsPart(form.partOne, form.partOneFace, form.partOneCost, "half the face");
        }
        if (!form.partTwo.empty()) {
            body += "<p>Part II: Series I bonds and electronic Series EE bonds</p>\n" +
                    BondsPart(form.partTwo, form.partTwoFace, form.partTwoCost, "the face");
        }
        body += "<p>Part III: proceeds " + DollarsText(form.proceeds) + "; cost " +
                DollarsText(form.cost) + "; interest " + DollarsText(form.interest) + ".</p>\n";
    }
    body += "<h2>Form 8815 for " + std::to_string(report.year) +
            "</h2>\n<p>Line 5, the "
            "proceeds of the eligible bonds cashed in the year: " +
            DollarsText(proceeds) + ". Line 6, their interest: " + DollarsText(interest) +
            ".</p>\n";
    body +=
        "<p>Figures from the Treasury's published values, not tax advice: which method "
        "to report by is the owner's choice, and whether the education exclusion applies "
        "(age, income, filing status) is the owner's to check.</p>\n";
    return HtmlPage("Savings bonds, tax year " + std::to_string(report.year), made, bondsFile,
                    body);
}

}  // namespace marrowick
