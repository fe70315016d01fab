#pragma once

// The tax year of a user's bonds: for each bond what happened in the year
// (cashed, final maturity, held) and the interest each method reports.
// Facts from the published values, not tax advice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bonds/Bonds.h"
#include "bonds/ValueTable.h"
#include "conversion/Period.h"

namespace marrowick {

// What a bond's year was.
enum class TaxEvent {
    Redeemed,         // cashed in the year (and not at final maturity in it)
    FinalMaturity,    // reached final maturity in the year, cashed or not
    MaturedEarlier,   // reached final maturity in an earlier year
    RedeemedEarlier,  // cashed in an earlier year
    NotIssued,        // issued after the year
    Held,
};

// "redeemed", "final maturity", "matured earlier", "redeemed earlier",
// "not issued", "held".
std::string_view TaxEventName(TaxEvent event);

// One bond's year; amounts in cents.
struct TaxRow {
    Bond bond;
    TaxEvent event = TaxEvent::Held;
    std::optional<Period> eventMonth;
    std::int64_t issuePrice = 0;
    // The value in December of the year before and at the year's end (the
    // event month for a bond cashed or matured in it); the issue price
    // while the table says NO PAY or before issue.
    std::optional<std::int64_t> valueAtStart;
    std::optional<std::int64_t> valueAtEnd;
    std::int64_t method1 = 0;
    std::int64_t method2 = 0;
    std::optional<std::int64_t> reportedBefore;
    // What the payer's Form 1099-INT shows in box 3 for a bond cashed in
    // the year: the value then less the issue price.
    std::optional<std::int64_t> form1099;
    bool education = false;
    // "interest of 2019": the year a bond's interest belonged to, for one
    // that reached final maturity before the year.
    std::string note;
};

struct TaxYearReport {
    int year = 2000;
    std::vector<TaxRow> rows;
};

// The months the tax year of `bonds` reads: the December before, the
// December of the year, and each redemption or final-maturity month in it.
std::vector<Period> TaxYearMonths(const std::vector<Bond>& bonds, int year);

// The year `year` of `bonds` by `table`. Throws ConversionFailure naming a
// month of TaxYearMonths the table does not hold, and BondValueError for a
// bond the table cannot value.
// `standIns` names, for a month the values cannot hold (not published
// yet), the nearest month they hold in its place.
TaxYearReport MakeTaxYear(const std::vector<Bond>& bonds, const ValueTable& table, int year,
                          const std::map<Period, Period>& standIns = {});

// The tax year as CSV, lines ended by CR LF:
// Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Event,Event Month,
// Value At Start,Value At End,Method 1 Interest,Method 2 Interest,Reported Before,
// 1099-INT Interest,Education,Note
// then a row per bond and a row "Total" of the money columns.
std::string TaxYearText(const TaxYearReport& report);

// The record of IRS Form 8818 for the eligible bonds cashed in one month:
// Part I the paper EE bonds issued after 1989 (their face, cost half of
// it), Part II the I bonds and electronic EE bonds (cost the face, the
// amount paid), Part III the proceeds, the cost and the interest.
struct Form8818 {
    Period month{2000, 1};
    std::vector<const TaxRow*> partOne;
    std::vector<const TaxRow*> partTwo;
    std::int64_t partOneFace = 0;
    std::int64_t partOneCost = 0;
    std::int64_t partTwoFace = 0;
    std::int64_t partTwoCost = 0;
    std::int64_t proceeds = 0;
    std::int64_t cost = 0;
    std::int64_t interest = 0;
};
// One for each month of the year in which eligible bonds were cashed.
std::vector<Form8818> Forms8818(const TaxYearReport& report);

// The tax year as one page to print: the table with money as "$7,216.00",
// a Form 8818 record for each month bonds were cashed, and Form 8815's
// lines 5 and 6 for the year (proceeds and interest of every eligible bond
// cashed in it).
std::string TaxYearPage(const TaxYearReport& report, std::string_view bondsFile,
                        std::string_view made);

}  // namespace marrowick
