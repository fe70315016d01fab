// The tax year of a user's bonds.
#include "bonds/TaxYear.h"

#include <algorithm>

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
    if (bond.issue > month) return IssuePriceCents(bond);
    Bond held = bond;
    held.redeemed.reset();
    return ValueBond(held, table, month, 100, NoPayPricing::IssuePrice).value;
}

TaxEvent EventOf(const Bond& bond, int year) {
    const Period maturity = FinalMaturity(bond);
    if (bond.issue.Year() > year) return TaxEvent::NotIssued;
    if (bond.redeemed && bond.redeemed->Year() < year) return TaxEvent::RedeemedEarlier;
    if (maturity.Year() == year) return TaxEvent::FinalMaturity;
    if (bond.redeemed && bond.redeemed->Year() == year) return TaxEvent::Redeemed;
    if (maturity.Year() < year) return TaxEvent::MaturedEarlier;
    return TaxEvent::Held;
}

void RequireMonth(const ValueTable& table, Period month, int year) {
    if (table.Holds(month)) return;
    throw ConversionFailure("The values hold no month " + month.SlashText() +
                                ", which the tax year " + std::to_string(year) +
                                " needs; add the value file of that month",
                            MessageEncoding::Utf8);
}

TaxRow RowOf(const Bond& bond, const ValueTable& table, int year) {
    TaxRow row;
    row.bond = bond;
    row.issuePrice = IssuePriceCents(bond);
    row.event = EventOf(bond, year);
    row.education = bond.series == BondSeries::I ||
                    (bond.series == BondSeries::EE && bond.issue >= Period(1990, 1));
    const Period maturity = FinalMaturity(bond);
    const Period december(year, 12);
    const Period before(year - 1, 12);
    if (row.event == TaxEvent::NotIssued || row.event == TaxEvent::RedeemedEarlier) return row;
    if (row.event == TaxEvent::Redeemed) row.eventMonth = bond.redeemed;
    if (row.event == TaxEvent::FinalMaturity) row.eventMonth = maturity;
    const Period end = row.eventMonth.value_or(december);
    RequireMonth(table, before, year);
    RequireMonth(table, end, year);
    row.valueAtStart = ValueIn(bond, table, before);
    row.valueAtEnd = ValueIn(bond, table, end);
    const bool maturedBefore = maturity.Year() < year;
    if (row.event == TaxEvent::FinalMaturity ||
        (row.event == TaxEvent::Redeemed && !maturedBefore)) {
        row.method1 = *row.valueAtEnd - row.issuePrice;
    }
    // A bond that earns nothing more has its final value at both ends.
    row.method2 = row.event == TaxEvent::MaturedEarlier ? 0 : *row.valueAtEnd - *row.valueAtStart;
    row.reportedBefore = *row.valueAtStart - row.issuePrice;
    if (bond.redeemed && bond.redeemed->Year() == year) {
        RequireMonth(table, *bond.redeemed, year);
        row.form1099 = ValueIn(bond, table, *bond.redeemed) - row.issuePrice;
    }
    if (maturedBefore) row.note = "interest of " + std::to_string(maturity.Year());
    return row;
}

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
        const TaxEvent event = EventOf(bond, year);
        if (event == TaxEvent::Redeemed) months.push_back(*bond.redeemed);
        if (event == TaxEvent::FinalMaturity) months.push_back(FinalMaturity(bond));
        if (bond.redeemed && bond.redeemed->Year() == year) months.push_back(*bond.redeemed);
    }
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

TaxYearReport MakeTaxYear(const std::vector<Bond>& bonds, const ValueTable& table, int year) {
    TaxYearReport report;
    report.year = year;
    report.rows.reserve(bonds.size());
    for (const Bond& bond : bonds) report.rows.push_back(RowOf(bond, table, year));
    return report;
}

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
    text += "Total,,,,," + MoneyText(issue) + ",,," + MoneyText(start) + "," + MoneyText(end) +
            "," + MoneyText(method1) + "," + MoneyText(method2) + "," + MoneyText(before) + "," +
            MoneyText(form1099) + ",,\r\n";
    return text;
}

}  // namespace marrowick
