// Bonds valued by the real tables: each expected amount worked out by hand
// from the row and field named beside it, every series and note, paper and
// electronic, ages from not yet issued to past final maturity; the year's
// interest across a year end; NO PAY at the issue price; and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bonds/BondReport.h"
#include "bonds/BondValuation.h"
#include "bonds/BondsFile.h"
#include "bonds/ValueTable.h"
#include "conversion/ConvertValueFile.h"
#include "tests/support/FailureOf.h"
#include "tests/support/Files.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ValueFileText.h"

namespace marrowick {
namespace {

using test::FailureOf;

Bond MakeBond(BondSeries series, BondForm form, std::int64_t cents, Period issue) {
    Bond bond;
    bond.series = series;
    bond.form = form;
    bond.denominationCents = cents;
    bond.issue = issue;
    return bond;
}
Bond Paper(BondSeries series, int dollars, Period issue) {
    return MakeBond(series, BondForm::Paper, std::int64_t{dollars} * 100, issue);
}
Bond Electronic(BondSeries series, std::int64_t cents, Period issue) {
    return MakeBond(series, BondForm::Electronic, cents, issue);
}

const ValueTable& June2021() {
    static const ValueTable table =
        ReadValueTable(MARROWICK_TEST_DATA_DIR "/sb202106.asc", Period(2021, 6));
    return table;
}
const ValueTable& May2023() {
    static const ValueTable table =
        ReadValueTable(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json", std::nullopt);
    return table;
}

struct ValueCase {
    const char* name;
    Bond bond;
    const ValueTable& (*table)();
    Period asOf;
    std::int64_t issuePrice;
    std::int64_t value;
    BondNote note;
    Period finalMaturity;
};

// sb202106.asc lines (value month 06/2021): 1 E 1980, 16 E 1965, 30 E 1951,
// 43 S 1968, 265 N 2021, 270 N 2016, 287 N 1999, 296 N 1990, 518 I 2020,
// 521 I 2017, 539 I 1999. treasury-2023-05.json (05/2023): the records of
// N 1997, N 2023, I 1999, I 2022, E 1980.
TEST(BondValuation, ValuesEachBondByItsRowOfTheTable) {
    const Period june(2021, 6);
    const Period may(2023, 5);
    const ValueCase cases[] = {
        // Line 287, field 1: 002719; 100 / 25 = 4 units.
        {"PaperEE", Paper(BondSeries::EE, 100, Period(1999, 1)), June2021, june, 5000, 10876,
         BondNote::None, Period(2029, 1)},
        // Line 539, field 1: 008454; 40 units.
        {"PaperI", Paper(BondSeries::I, 1000, Period(1999, 1)), June2021, june, 100000, 338160,
         BondNote::None, Period(2029, 1)},
        // Line 1, field 6: 011175; a $10 bond is 0.4 units; 30 years from 06/1980.
        {"TenDollarE", Paper(BondSeries::E, 10, Period(1980, 6)), June2021, june, 750, 4470,
         BondNote::Matured, Period(2010, 6)},
        // Line 1, field 1: 011062 x 0.4 = 4424.8 cents, to the cent 44.25.
        {"TenDollarERounded", Paper(BondSeries::E, 10, Period(1980, 1)), June2021, june, 750, 4425,
         BondNote::Matured, Period(2010, 1)},
        // Line 30, field 5: 016416; 40 years from 05/1951.
        {"OldE", Paper(BondSeries::E, 25, Period(1951, 5)), June2021, june, 1875, 16416,
         BondNote::Matured, Period(1991, 5)},
        // Line 16, field 11: 018403; still 40 years (issued by 11/1965).
        {"ENovember1965", Paper(BondSeries::E, 100, Period(1965, 11)), June2021, june, 7500, 73612,
         BondNote::Matured, Period(2005, 11)},
        // Line 16, field 12: 012812; 30 years from 12/1965.
        {"EDecember1965", Paper(BondSeries::E, 100, Period(1965, 12)), June2021, june, 7500, 51248,
         BondNote::Matured, Period(1995, 12)},
        // Line 43, field 3: 015629; a savings note sold at 81 %.
        {"SavingsNote", Paper(BondSeries::S, 50, Period(1968, 3)), June2021, june, 4050, 31258,
         BondNote::Matured, Period(1998, 3)},
        // Line 296, field 8: 005184.
        {"EEAtFinalMaturity", Paper(BondSeries::EE, 50, Period(1990, 8)), June2021, june, 2500,
         10368, BondNote::Matured, Period(2020, 8)},
        // Line 270, field 7: 001259; 4 years 11 months old.
        {"YoungEE", Paper(BondSeries::EE, 50, Period(2016, 7)), June2021, june, 2500, 2518,
         BondNote::Penalty, Period(2046, 7)},
        // Line 270, field 1: 001261; five years old to the month.
        {"EEOfFiveYears", Paper(BondSeries::EE, 50, Period(2016, 1)), June2021, june, 2500, 2522,
         BondNote::None, Period(2046, 1)},
        // Line 521, field 1: 002719.
        {"YoungI", Paper(BondSeries::I, 100, Period(2017, 1)), June2021, june, 10000, 10876,
         BondNote::Penalty, Period(2047, 1)},
        // Line 265, field 3: NO PAY.
        {"NoPayEE", Paper(BondSeries::EE, 100, Period(2021, 3)), June2021, june, 5000, 0,
         BondNote::NotEligible, Period(2051, 3)},
        // Not issued by 06/2021.
        {"NotYetIssued", Paper(BondSeries::EE, 100, Period(2021, 7)), June2021, june, 5000, 0,
         BondNote::NotIssued, Period(2051, 7)},
        // Line 518, field 5: 002527; 137.42 x 4 x 25.27 / 100 = 138.9041...
        {"ElectronicI", Electronic(BondSeries::I, 13742, Period(2020, 5)), June2021, june, 13742,
         13890, BondNote::Penalty, Period(2050, 5)},
        // The same field: 37.50 x 4 x 25.27 / 100 = 37.905, half a cent up.
        {"ElectronicIHalfACent", Electronic(BondSeries::I, 3750, Period(2020, 5)), June2021, june,
         3750, 3791, BondNote::Penalty, Period(2050, 5)},
        // Line 270, field 7: 001259; $100 paid is 8 units: 100.72.
        {"ElectronicEE", Electronic(BondSeries::EE, 10000, Period(2016, 7)), June2021, june, 10000,
         10072, BondNote::Penalty, Period(2046, 7)},
        // The same field: 31.25 x 8 x 12.59 / 100 = 31.475, half a cent up.
        {"ElectronicEEHalfACent", Electronic(BondSeries::EE, 3125, Period(2016, 7)), June2021, june,
         3125, 3148, BondNote::Penalty, Period(2046, 7)},
        // N 1997, May: 28.64; issued 05/1997, long past five years.
        {"EEFromMay1997", Paper(BondSeries::EE, 1000, Period(1997, 5)), May2023, may, 50000, 114560,
         BondNote::None, Period(2027, 5)},
        // I 1999, Nov: 100.44.
        {"IIn2023", Paper(BondSeries::I, 50, Period(1999, 11)), May2023, may, 5000, 20088,
         BondNote::None, Period(2029, 11)},
        // I 2022, Jun: 0.00, the export's NO PAY.
        {"NoPayIInAnExport", Electronic(BondSeries::I, 5000, Period(2022, 6)), May2023, may, 5000,
         0, BondNote::NotEligible, Period(2052, 6)},
        // I 2022, May: 26.62; a year old.
        {"ElectronicIOfAYear", Electronic(BondSeries::I, 5000, Period(2022, 5)), May2023, may, 5000,
         5324, BondNote::Penalty, Period(2052, 5)},
        // E 1980, May: 111.75.
        {"EInAnExport", Paper(BondSeries::E, 50, Period(1980, 5)), May2023, may, 3750, 22350,
         BondNote::Matured, Period(2010, 5)},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BondValue value = ValueBond(c.bond, c.table(), c.asOf, 100);
        EXPECT_EQ(value.issuePrice, c.issuePrice);
        EXPECT_EQ(value.value, c.value);
        EXPECT_EQ(value.interest, c.note == BondNote::NotEligible || c.note == BondNote::NotIssued
                                      ? 0
                                      : c.value - c.issuePrice);
        EXPECT_EQ(NoteCode(value.note), NoteCode(c.note));
        EXPECT_EQ(value.finalMaturity, c.finalMaturity);
    }
}

// The shares that make shares x price = value, for every base unit: an
// electronic I bond's face is its price, an electronic EE bond's twice it.
TEST(BondValuation, SharesMakeTheValueAtThePricesOfTheBaseUnit) {
    const Bond paper = Paper(BondSeries::EE, 100, Period(1999, 1));
    const Bond ee = Electronic(BondSeries::EE, 2537, Period(2016, 7));
    const Bond i = Electronic(BondSeries::I, 13742, Period(2020, 5));
    const std::tuple<const Bond*, std::int32_t, const char*> cases[] = {
        {&paper, 100, "100"}, {&paper, 1000, "1000"}, {&paper, 1, "1"},    {&paper, 3, "3"},
        {&ee, 100, "50.74"},  {&ee, 1, "0.5074"},     {&i, 100, "137.42"}, {&i, 10, "13.742"},
        {&i, 1000, "1374.2"}, {&paper, -100, "-100"}, {&paper, 0, "0"},
    };
    for (const auto& [bond, base, shares] : cases) {
        EXPECT_EQ(SharesText(*bond, base), shares) << SeriesName(bond->series) << " " << base;
    }
}

// A table of December 2022, January 2023 and May 2023: December's and
// January's rows made up for the test, May's the export's.
ValueTable AroundAYearEnd(Period asOf) {
    static const std::string text =
        test::ValueRow("N2022121999",
                       {"002770", "002764", "002757", "002750", "002765", "002758", "002751",
                        "002744", "002738", "002731", "002749", "002742"}) +
        test::ValueRow("I2022122022", "NO PAY") +
        test::ValueRow("N2023011999",
                       {"002775", "002769", "002762", "002755", "002770", "002763", "002756",
                        "002749", "002743", "002736", "002754", "002747"}) +
        test::ValueRow("N2023051999",
                       {"002786", "002780", "002773", "002766", "002781", "002774", "002767",
                        "002760", "002754", "002747", "002765", "002758"}) +
        test::ValueRow("I2023052022", {"002728", "002714", "002692", "002671", "002662", "NO PAY",
                                       "NO PAY", "NO PAY", "NO PAY", "NO PAY", "NO PAY", "NO PAY"});
    test::MemoryFileSystem files;
    files.input = text;
    return ReadValueTable("values.asc", asOf, files);
}

TEST(BondValuation, TheYearsInterestRunsFromTheDecemberBefore) {
    const Bond ee = Paper(BondSeries::EE, 100, Period(1999, 1));
    const Bond i = Paper(BondSeries::I, 100, Period(2022, 1));
    // May 2023: EE 4 x (27.86 - 27.70) = 0.64; the I bond was NO PAY in
    // December, so from its price: 4 x 27.28 - 100 = 9.12.
    EXPECT_EQ(ValueBond(ee, AroundAYearEnd(Period(2023, 5)), Period(2023, 5), 100).ytdInterest, 64);
    EXPECT_EQ(ValueBond(i, AroundAYearEnd(Period(2023, 5)), Period(2023, 5), 100).ytdInterest, 912);
    // January 2023, across the year's end: 4 x (27.75 - 27.70) = 0.20.
    EXPECT_EQ(ValueBond(ee, AroundAYearEnd(Period(2023, 1)), Period(2023, 1), 100).ytdInterest, 20);
    // Not yet issued: 0.
    const Bond newer = Paper(BondSeries::EE, 50, Period(2023, 7));
    EXPECT_EQ(ValueBond(newer, AroundAYearEnd(Period(2023, 5)), Period(2023, 5), 100).ytdInterest,
              0);
    // Without the December the year's interest is unknown.
    EXPECT_EQ(ValueBond(ee, June2021(), Period(2021, 6), 100).ytdInterest, std::nullopt);
}

TEST(BondValuation, NoPayAtTheIssuePriceKeepsItsNote) {
    const Bond bond = Paper(BondSeries::EE, 100, Period(2021, 3));
    const BondValue value =
        ValueBond(bond, June2021(), Period(2021, 6), 100, NoPayPricing::IssuePrice);
    EXPECT_EQ(value.value, 5000);
    EXPECT_EQ(value.interest, 0);
    EXPECT_EQ(value.ytdInterest, 0);
    EXPECT_EQ(value.note, BondNote::NotEligible);
}

TEST(BondValuation, ABondTheTableLeavesBlankIsNamed) {
    // Line 1's fields 7 to 12 are blank: no E bond was issued after 06/1980.
    Bond blank = Paper(BondSeries::E, 100, Period(1980, 6));
    blank.issue = Period(1980, 7);
    blank.line = 7;
    EXPECT_EQ(FailureOf([&] { ValueBond(blank, June2021(), Period(2021, 6), 100); }),
              "Line 7 of the bonds file: the values of 06/2021 give no value for series E issued "
              "in 07/1980");
    // A table that holds no row of the bond's issue year.
    Bond missing = Paper(BondSeries::I, 100, Period(2022, 1));
    EXPECT_EQ(FailureOf([&] {
                  ValueBond(missing, AroundAYearEnd(Period(2023, 1)), Period(2023, 1), 100);
              }),
              "The I bond of 01/2022: the values of 01/2023 give no value for series I issued in "
              "01/2022");
}

TEST(BondReport, WritesARowPerBondAndTheTotals) {
    std::vector<Bond> bonds = {Paper(BondSeries::EE, 100, Period(1999, 1)),
                               Paper(BondSeries::I, 100, Period(2022, 1)),
                               Electronic(BondSeries::I, 5000, Period(2022, 6)),
                               Paper(BondSeries::EE, 50, Period(2023, 7))};
    bonds[0].serialNumber = "C123, \"4\"";
    const BondReport report =
        MakeBondReport(bonds, AroundAYearEnd(Period(2023, 5)), Period(2023, 5), 100);
    EXPECT_EQ(
        BondReportText(report),
        "Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,Interest,"
        "YTD Interest,Next Accrual,Final Maturity,Note,Shares,Value Month\r\n"
        "\"C123, \"\"4\"\"\",EE,paper,100.00,01/1999,50.00,111.44,61.44,0.64,06/2023,01/2029,,"
        "100,05/2023\r\n"
        ",I,paper,100.00,01/2022,100.00,109.12,9.12,9.12,06/2023,01/2052,P5,100,05/2023\r\n"
        ",I,electronic,50.00,06/2022,50.00,0.00,0.00,0.00,06/2023,06/2052,NE,50,05/2023\r\n"
        ",EE,paper,50.00,07/2023,25.00,0.00,0.00,0.00,,07/2053,NI,50,05/2023\r\n"
        "Total,,,,,225.00,220.56,70.56,9.76,,,,,05/2023\r\n");
    EXPECT_EQ(report.missingDecember, std::nullopt);
    // The NE and NI bonds' issue prices are in the total but valued at 0.
    EXPECT_EQ(report.notPayableIssuePrice, 7500);
    EXPECT_EQ(NotPayableText(report),
              "of which $75.00 paid for bonds not yet issued or not yet payable, valued at 0");
    // Without the December, the year's interest and its total stay empty.
    const BondReport without = MakeBondReport({bonds[0]}, June2021(), Period(2021, 6), 100);
    EXPECT_EQ(without.missingDecember, Period(2020, 12));
    EXPECT_TRUE(BondReportText(without).ends_with(
        "01/1999,50.00,108.76,58.76,,07/2021,01/2029,,100,06/2021\r\n"
        "Total,,,,,50.00,108.76,58.76,,,,,,06/2021\r\n"));
    EXPECT_EQ(NotPayableText(without), "");
}

// A base unit of 0 or below gives no shares: refused as a price list refuses 0.
TEST(BondReport, RefusesABaseUnitOfZeroOrBelow) {
    const std::vector<Bond> bonds = {Paper(BondSeries::EE, 100, Period(1999, 1))};
    EXPECT_EQ(FailureOf([&] { MakeBondReport(bonds, June2021(), Period(2021, 6), 0); }),
              "Floating point division by zero");
    EXPECT_EQ(FailureOf([&] { MakeBondReport(bonds, June2021(), Period(2021, 6), -100); }),
              "The base unit -100 is below 0, which gives no shares; use a whole number above 0");
}

TEST(BondReport, MoneyAsAPersonReadsIt) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "$0.00"},
                                                          {5, "$0.05"},
                                                          {18400, "$184.00"},
                                                          {1218400, "$12,184.00"},
                                                          {123456789, "$1,234,567.89"},
                                                          {-305, "-$3.05"}};
    for (const auto& [cents, text] : cases) EXPECT_EQ(DollarsText(cents), text) << cents;
}

}  // namespace
}  // namespace marrowick

namespace marrowick {
namespace {

// Checked against another road to the same number: every value of the real
// files, for every series and issue month, paper and electronic, is the
// shares the report gives times the price the price list gives (base unit
// 100, so one share is $1 of face), rounded to the cent.
TEST(BondValuation, EveryValueOfTheRealFilesIsItsSharesTimesItsPrice) {
    struct File {
        const char* path;
        std::vector<Period> months;
    };
    const File files[] = {
        {MARROWICK_TEST_DATA_DIR "/sb202106.asc",
         {Period(2021, 6), Period(2021, 7), Period(2021, 8), Period(2021, 9), Period(2021, 10),
          Period(2021, 11)}},
        {MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json", {Period(2023, 5)}},
    };
    // A decimal text ("1.087600", "37.5") as a whole number of 10^-places.
    const auto fixed = [](const std::string& text, int places) {
        const std::size_t point = std::min(text.find('.'), text.size());
        std::string digits = text.substr(0, point);
        std::string fraction = point < text.size() ? text.substr(point + 1) : "";
        fraction.resize(static_cast<std::size_t>(places), '0');
        return std::stoll(digits + fraction);
    };
    std::size_t compared = 0;
    for (const File& file : files) {
        test::MemoryFileSystem converted;
        converted.input = test::ReadFile(file.path);
        ConvertValueFile("in", "out", "100", converted);
        std::map<Period, ValueTable> tables;
        for (const Period month : file.months) tables[month] = ReadValueTable(file.path, month);
        // "199901EE, 1.087600, 06/2021" CR LF
        for (std::size_t start = 0; start < converted.output.size();) {
            const std::size_t end = converted.output.find("\r\n", start);
            const std::string line = converted.output.substr(start, end - start);
            start = end + 2;
            const std::size_t comma = line.find(", ");
            const std::string symbol = line.substr(0, comma);
            const std::int64_t price =
                fixed(line.substr(comma + 2, line.rfind(", ") - comma - 2), 6);
            const Period asOf(std::stoi(line.substr(line.size() - 4)),
                              std::stoi(line.substr(line.size() - 7, 2)));
            const Period issue(std::stoi(symbol.substr(0, 4)), std::stoi(symbol.substr(4, 2)));
            const SeriesRow* row = RowOfTableLetter(symbol.substr(6) == "EE" ? 'N' : symbol[6]);
            ASSERT_NE(row, nullptr) << line;
            const std::optional<BondSeries> series = row->series;
            const ValueTable& table = tables.at(asOf);
            const std::optional<UnitValue> unit = table.Value(asOf, SeriesLetter(*series), issue);
            if (!unit || unit->kind != MonthValueKind::Value || issue > asOf) continue;
            std::vector<Bond> bonds;
            for (const int dollars : {25, 50, 100, 1000, 10000}) {
                bonds.push_back(Paper(*series, dollars, issue));
            }
            if (*series == BondSeries::E) bonds.push_back(Paper(*series, 10, issue));
            if (*series == BondSeries::EE || *series == BondSeries::I) {
                for (const std::int64_t cents : {2500, 3125, 3750, 13742, 1000001}) {
                    bonds.push_back(Electronic(*series, cents, issue));
                }
            }
            for (const Bond& bond : bonds) {
                const BondValue value = ValueBond(bond, table, asOf, 100);
                // Shares in 10^-4, price in 10^-6 dollars: their product in
                // 10^-10 dollars, to the cent half up.
                const std::int64_t product = fixed(value.shares, 4) * price;
                EXPECT_EQ(value.value, (product + 50000000) / 100000000)
                    << line << " for " << value.shares << " shares";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 50000u);
}

}  // namespace
}  // namespace marrowick

namespace marrowick {
namespace {

// The next month a bond's value grows, from the real June 2021 file (value
// months 06/2021 to 11/2021): read from the rows where they hold a later
// month, by the series' rule beyond them.
TEST(NextAccrual, FromTheValuesWhereTheyHoldItAndByTheRuleBeyond) {
    const auto table = [](Period asOf) {
        return ReadValueTable(MARROWICK_TEST_DATA_DIR "/sb202106.asc", asOf);
    };
    struct Case {
        const char* name;
        Bond bond;
        Period asOf;
        std::optional<Period> next;
    };
    const Case cases[] = {
        // N...1999 January: 002719 in 06/2021, 002720 in 07/2021.
        {"MonthlyEE", Paper(BondSeries::EE, 100, Period(1999, 1)), Period(2021, 6),
         Period(2021, 7)},
        // N...1995 January: 003559 in 06/2021, 003571 in 07/2021, 003619 in 11/2021.
        {"OldEEFromTheRows", Paper(BondSeries::EE, 100, Period(1995, 1)), Period(2021, 8),
         Period(2021, 9)},
        // Beyond 11/2021, every six months from January: 01/2022.
        {"OldEEByTheRule", Paper(BondSeries::EE, 100, Period(1995, 1)), Period(2021, 11),
         Period(2022, 1)},
        // N...1991 November: 005082 through 10/2021, 005184 in 11/2021, its
        // final maturity.
        {"AtFinalMaturityFromTheRows", Paper(BondSeries::EE, 100, Period(1991, 11)),
         Period(2021, 6), Period(2021, 11)},
        {"AtFinalMaturity", Paper(BondSeries::EE, 100, Period(1991, 11)), Period(2021, 11),
         std::nullopt},
        {"PastFinalMaturity", Paper(BondSeries::E, 25, Period(1951, 5)), Period(2021, 6),
         std::nullopt},
        // Five years on 07/2021, the penalty's end: I...2016 July 002732 in
        // 06/2021, 002748 in 07/2021.
        {"PenaltyEnds", Paper(BondSeries::I, 100, Period(2016, 7)), Period(2021, 6),
         Period(2021, 7)},
        // Beyond 11/2021 an I bond grows every month.
        {"MonthlyIByTheRule", Paper(BondSeries::I, 100, Period(2016, 7)), Period(2021, 11),
         Period(2021, 12)},
        // NO PAY: payable twelve months from issue.
        {"NotYetPayable", Paper(BondSeries::I, 100, Period(2021, 5)), Period(2021, 6),
         Period(2022, 5)},
        {"NotYetIssued", Paper(BondSeries::EE, 100, Period(2021, 10)), Period(2021, 6),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const BondValue value = ValueBond(c.bond, table(c.asOf), c.asOf, 100);
        EXPECT_EQ(value.nextAccrual, c.next) << c.name;
    }
    // The holding period: six months for bonds issued before February 2003.
    EXPECT_EQ(HoldingMonths(Period(2003, 1)), 6);
    EXPECT_EQ(HoldingMonths(Period(2003, 2)), 12);
}

// A bond cashed is valued in its redemption month, and after it is RD,
// outside the totals.
TEST(BondReport, ABondCashedIsOutsideLaterTotals) {
    Bond cashed = Paper(BondSeries::EE, 100, Period(1999, 1));
    cashed.redeemed = Period(2021, 6);
    const Bond held = Paper(BondSeries::EE, 100, Period(1999, 1));
    const BondReport june = MakeBondReport({cashed, held}, June2021(), Period(2021, 6), 100);
    EXPECT_EQ(june.values[0].value, 10876);  // 4 x 2719 in its redemption month
    EXPECT_EQ(june.totalValue, 2 * 10876);
    const ValueTable july =
        ReadValueTable(MARROWICK_TEST_DATA_DIR "/sb202106.asc", Period(2021, 7));
    const BondReport later = MakeBondReport({cashed, held}, july, Period(2021, 7), 100);
    EXPECT_EQ(later.values[0].note, BondNote::Redeemed);
    EXPECT_EQ(later.values[0].value, 0);
    EXPECT_EQ(later.values[0].nextAccrual, std::nullopt);
    EXPECT_EQ(later.totalValue, later.values[1].value);
    EXPECT_EQ(later.totalIssuePrice, 5000);
    EXPECT_NE(BondReportText(later).find(",01/2029,RD,100,07/2021\r\n"), std::string::npos);
}

// The bonds past final maturity are counted under the totals.
TEST(BondReport, SaysWhatHasStoppedEarning) {
    const std::vector<Bond> bonds = {Paper(BondSeries::E, 25, Period(1951, 5)),
                                     Paper(BondSeries::EE, 100, Period(1999, 1)),
                                     Paper(BondSeries::S, 50, Period(1968, 3))};
    const BondReport report = MakeBondReport(bonds, June2021(), Period(2021, 6), 100);
    // E of 05/1951 matured 05/1991, the S of 03/1968 in 03/1998.
    EXPECT_EQ(StoppedEarningText(report),
              "2 bonds have stopped earning: $476.74, the first since 05/1991; their interest was "
              "taxable in the year each reached final maturity");
    EXPECT_TRUE(BondReportText(report).ends_with(
        "Stopped earning,2 bonds,,,,59.25,476.74,417.49,,,05/1991,MA,,06/2021\r\n"));
    const BondReport none = MakeBondReport({bonds[1]}, June2021(), Period(2021, 6), 100);
    EXPECT_EQ(StoppedEarningText(none), "");
    EXPECT_EQ(BondReportText(none).find("Stopped earning"), std::string::npos);
}

// The cells of the page's table, unescaped, row by row.
std::vector<std::vector<std::string>> PageCells(const std::string& page) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at)) {
        const std::size_t end = page.find("</tr>", at);
        std::vector<std::string> row;
        for (std::size_t cell = page.find("<t", at + 3); cell < end; cell = page.find("<t", cell)) {
            const std::size_t open = page.find('>', cell) + 1;
            const std::size_t close = page.find("</t", open);
            std::string text = page.substr(open, close - open);
            for (const auto& [entity, c] :
                 {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                  std::pair{"&#39;", "'"}, std::pair{"&amp;", "&"}}) {
                for (std::size_t e = text.find(entity); e != std::string::npos;
                     e = text.find(entity, e + 1)) {
                    text.replace(e, std::string_view(entity).size(), c);
                }
            }
            row.push_back(text);
            cell = close + 3;
        }
        rows.push_back(row);
        at = end;
    }
    return rows;
}

TEST(BondReport, ThePageHoldsTheReportsCellsAndNothingFromOutside) {
    std::vector<Bond> bonds = {Paper(BondSeries::E, 25, Period(1951, 5)),
                               Paper(BondSeries::EE, 10000, Period(1999, 1)),
                               Electronic(BondSeries::I, 13742, Period(2021, 5))};
    bonds[1].serialNumber = "C<1> & \"2\"";
    const BondReport report = MakeBondReport(bonds, June2021(), Period(2021, 6), 100);
    const std::string page = BondReportPage(report, "my <bonds>.csv", "2027-01-04", 100);
    // The CSV's cells, money as a person reads it.
    std::vector<std::vector<std::string>> expected;
    const std::string csv = BondReportText(report);
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        std::vector<std::string> row;
        std::string line = csv.substr(at, end - at);
        // The one quoted cell.
        if (line.starts_with("\"")) {
            const std::size_t close = line.find("\",");
            row.push_back("C<1> & \"2\"");
            line = line.substr(close + 2);
        }
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            row.push_back(line.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        expected.push_back(row);
        at = end + 2;
    }
    for (std::size_t r = 1; r < expected.size(); ++r) {
        for (std::size_t k = 0; k < kReportColumns.size(); ++k) {
            std::string& cell = expected[r][k];
            if (!kReportColumns[k].money || cell.empty()) continue;
            const bool negative = cell.starts_with('-');
            const std::int64_t cents =
                std::stoll(cell.substr(negative ? 1 : 0, cell.size() - 3)) * 100 +
                std::stoll(cell.substr(cell.size() - 2));
            cell = DollarsText(negative ? -cents : cents);
        }
    }
    EXPECT_EQ(PageCells(page), expected);
    EXPECT_NE(page.find("$10,876.00"), std::string::npos);  // 400 x 27.19
    EXPECT_NE(page.find("Savings bonds valued in 06/2021"), std::string::npos);
    EXPECT_NE(page.find("Made 2027-01-04 from the bonds file my &lt;bonds&gt;.csv."),
              std::string::npos);
    EXPECT_NE(page.find("1 bond has stopped earning: $164.16, since 05/1991"), std::string::npos);
    for (const char* code : {"NI:", "NE:", "P5:", "MA:", "Shares:"}) {
        EXPECT_NE(page.find(code), std::string::npos) << code;
    }
    // Printed with its head on every page, in black on white.
    EXPECT_NE(page.find("thead { display: table-header-group; }"), std::string::npos);
    // Self-contained: no script, no address, no file outside it.
    for (const char* outside : {"<script", "src=", "href=", "http:", "https:", "url("}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
}

}  // namespace
}  // namespace marrowick

#include "bonds/TaxYear.h"

namespace marrowick {
namespace {

// The tax year 2020 from the real files of 12/2019 to 05/2021, each figure
// worked out by hand from the table's cents.
TEST(TaxYear, WhatEachBondMeansForTheYear) {
    ValueTable table;
    for (const char* file : {"/sb201912.asc", "/sb202006.asc", "/sb202012.asc"}) {
        table.AddMonthsOf(ReadValueTable(std::string(MARROWICK_TEST_DATA_DIR) + file, std::nullopt,
                                         HostFileSystem(), KeptMonths::All),
                          file);
    }
    Bond cashed = Paper(BondSeries::EE, 100, Period(1999, 1));
    cashed.redeemed = Period(2020, 6);
    cashed.serialNumber = "C1";
    const std::vector<Bond> bonds = {cashed, Paper(BondSeries::EE, 100, Period(1990, 6)),
                                     Paper(BondSeries::E, 25, Period(1951, 5)),
                                     Paper(BondSeries::I, 100, Period(2020, 6))};
    EXPECT_EQ(TaxYearMonths(bonds, 2020),
              (std::vector<Period>{Period(2019, 12), Period(2020, 6), Period(2020, 12)}));
    const std::string text = TaxYearText(MakeTaxYear(bonds, table, 2020));
    EXPECT_EQ(text,
              "Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Event,Event Month,"
              "Value At Start,Value At End,Method 1 Interest,Method 2 Interest,Reported Before,"
              "1099-INT Interest,Education,Note\r\n"
              // N2019121999 January 002675: 4 x 26.75; N2020061999 January 002698.
              "C1,EE,paper,100.00,01/1999,50.00,redeemed,06/2020,107.00,107.92,57.92,0.92,57.00,"
              "57.92,eligible,\r\n"
              // N2019121990 June 005082; N2020061990 June 005184, its final maturity.
              ",EE,paper,100.00,06/1990,50.00,final maturity,06/2020,203.28,207.36,157.36,4.08,"
              "153.28,,eligible,\r\n"
              // E2019121951 May 016416, frozen since 05/1991.
              ",E,paper,25.00,05/1951,18.75,matured earlier,,164.16,164.16,0.00,0.00,145.41,,,"
              "interest of 1991\r\n"
              // Issued in the year, NO PAY in I2020122020: its issue price at both ends.
              ",I,paper,100.00,06/2020,100.00,held,,100.00,100.00,0.00,0.00,0.00,,eligible,\r\n"
              "Total,,,,,218.75,,,574.44,579.44,215.28,5.00,355.69,57.92,,\r\n");
    // Three bonds cashed in one month, the record of Form 8818 for them:
    // N2020061999 January 002698 (4 units), N2020061995 June 002789 (2 units),
    // I2020062001 January 007292 (4 units).
    std::vector<Bond> cashedTogether = {Paper(BondSeries::EE, 100, Period(1999, 1)),
                                        Paper(BondSeries::EE, 50, Period(1995, 6)),
                                        Paper(BondSeries::I, 100, Period(2001, 1))};
    for (Bond& bond : cashedTogether) bond.redeemed = Period(2020, 6);
    cashedTogether[0].serialNumber = "C<1>";
    const TaxYearReport together = MakeTaxYear(cashedTogether, table, 2020);
    const std::vector<Form8818> forms = Forms8818(together);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].month, Period(2020, 6));
    EXPECT_EQ(forms[0].partOne.size(), 2u);
    EXPECT_EQ(forms[0].partOneFace, 15000);
    EXPECT_EQ(forms[0].partOneCost, 7500);
    EXPECT_EQ(forms[0].partTwo.size(), 1u);
    EXPECT_EQ(forms[0].partTwoFace, 10000);
    EXPECT_EQ(forms[0].partTwoCost, 10000);
    EXPECT_EQ(forms[0].proceeds, 10792 + 5578 + 29168);
    EXPECT_EQ(forms[0].cost, 17500);
    EXPECT_EQ(forms[0].interest, 45538 - 17500);
    const std::string page = TaxYearPage(together, "bonds.csv", "2027-01-04");
    for (const char* said :
         {"Form 8818 record: bonds cashed in 06/2020", "<td>C&lt;1&gt;</td>",
          "Part III: proceeds $455.38; cost $175.00; interest $280.38.",
          "Line 5, the proceeds of the eligible bonds cashed in the year: $455.38. Line 6, their "
          "interest: $280.38.",
          "not tax advice"}) {
        EXPECT_NE(page.find(said), std::string::npos) << said;
    }
    EXPECT_EQ(page.find("<script"), std::string::npos);

    // The year's Decembers are read from the values, which must hold them.
    EXPECT_EQ(FailureOf([&] { MakeTaxYear(bonds, June2021(), 2010); }),
              "The values hold no month 12/2009, which the tax year 2010 needs; add the value file "
              "of that month");
}

}  // namespace
}  // namespace marrowick

namespace marrowick {
namespace {

// A table of one bond's value in every December of its life and in its
// final-maturity month: NO PAY for its first months, then its issue price
// growing by `step` cents a month to final maturity, and frozen after it.
ValueTable LifeTable(const Bond& bond, int issueCents, int step, int noPayMonths) {
    const Period maturity = FinalMaturity(bond);
    std::vector<Period> months = {maturity};
    for (int year = bond.issue.Year() - 1; year <= maturity.Year() + 1; ++year) {
        months.push_back(Period(year, 12));
    }
    std::string text;
    for (const Period month : months) {
        const int age = std::min(month.Number(), maturity.Number()) - bond.issue.Number();
        std::vector<std::string> fields(12, "      ");
        std::string value = age < noPayMonths ? "NO PAY" : std::to_string(issueCents + age * step);
        if (value != "NO PAY") value.insert(0, 6 - value.size(), '0');
        if (age >= 0) fields[static_cast<std::size_t>(bond.issue.Month() - 1)] = value;
        const std::string head = std::string(1, SeriesLetter(bond.series)) +
                                 month.Text().substr(0, 4) + month.Text().substr(5, 2) +
                                 std::to_string(bond.issue.Year());
        text += test::ValueRow(head, fields);
    }
    test::MemoryFileSystem files;
    files.input = text;
    return ReadValueTable("life.asc", std::nullopt, files, KeptMonths::All);
}

// Over a bond's life the years' increases add up to its final value less
// its cost, and its final-maturity year reports the whole interest under
// Method 1: E bonds of 40 and 30 years, EE, and savings notes.
TEST(TaxYear, MethodTwoOverALifeIsTheWholeInterest) {
    struct Case {
        const char* name;
        Bond bond;
        int issueCents;
        int noPayMonths;
    };
    const Case cases[] = {
        {"EForty", Paper(BondSeries::E, 25, Period(1955, 6)), 1875, 2},
        {"EThirty", Paper(BondSeries::E, 25, Period(1975, 6)), 1875, 6},
        {"EE", Paper(BondSeries::EE, 25, Period(1992, 1)), 1250, 6},
        {"SavingsNote", Paper(BondSeries::S, 25, Period(1968, 3)), 2025, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValueTable table = LifeTable(c.bond, c.issueCents, 3, c.noPayMonths);
        const Period maturity = FinalMaturity(c.bond);
        std::int64_t methodTwo = 0;
        for (int year = c.bond.issue.Year(); year <= maturity.Year(); ++year) {
            const TaxYearReport report = MakeTaxYear({c.bond}, table, year);
            methodTwo += report.rows[0].method2;
            if (year < maturity.Year()) {
                EXPECT_EQ(report.rows[0].method1, 0) << year;
            }
        }
        const std::int64_t whole = (maturity.Number() - c.bond.issue.Number()) * 3;
        EXPECT_EQ(methodTwo, whole);
        const TaxRow last = MakeTaxYear({c.bond}, table, maturity.Year()).rows[0];
        EXPECT_EQ(last.event, TaxEvent::FinalMaturity);
        EXPECT_EQ(last.eventMonth, maturity);
        EXPECT_EQ(last.method1, whole);
        // The year after: matured earlier, its interest that year's.
        const TaxRow after = MakeTaxYear({c.bond}, table, maturity.Year() + 1).rows[0];
        EXPECT_EQ(after.event, TaxEvent::MaturedEarlier);
        EXPECT_EQ(after.method2, 0);
        EXPECT_EQ(after.note, "interest of " + std::to_string(maturity.Year()));
    }
}

}  // namespace
}  // namespace marrowick

#include "bonds/Plan.h"

namespace marrowick {
namespace {

ValueTable TwoYearsOfValues() {
    ValueTable table;
    for (const char* file : {"/sb201912.asc", "/sb202006.asc", "/sb202012.asc", "/sb202106.asc"}) {
        table.AddMonthsOf(ReadValueTable(std::string(MARROWICK_TEST_DATA_DIR) + file, std::nullopt,
                                         HostFileSystem(), KeptMonths::All),
                          file);
    }
    return table;
}

// The plan of 05/2021 from the real files of 12/2019 to 11/2021.
TEST(Plan, EachBondsNextMilestoneAndWhatWaitingGains) {
    const ValueTable table = TwoYearsOfValues();
    const std::vector<Bond> bonds = {
        Paper(BondSeries::I, 100, Period(2010, 1)), Paper(BondSeries::I, 100, Period(2010, 7)),
        Paper(BondSeries::I, 100, Period(2016, 7)), Paper(BondSeries::EE, 100, Period(2003, 6)),
        Paper(BondSeries::EE, 50, Period(1995, 8)), Paper(BondSeries::E, 25, Period(1951, 5)),
        Paper(BondSeries::I, 100, Period(2020, 5)), Paper(BondSeries::I, 100, Period(2021, 1))};
    const Plan plan = MakePlan(bonds, table, Period(2021, 5));
    ASSERT_EQ(plan.rows.size(), bonds.size());
    // I...2010 January: 003175 in 05/2021, 003180 in 06/2021, 003226 in
    // 11/2021, 003121 in 05/2020: 4 x those; (127.00 - 124.84) / 124.84.
    const PlanRow& i2010 = plan.rows[0];
    EXPECT_EQ(i2010.value.value, 12700);
    EXPECT_EQ(i2010.inOne, 12720);
    EXPECT_EQ(i2010.inSix, 12904);
    EXPECT_EQ(i2010.milestone, Milestone::FinalMaturity);
    EXPECT_EQ(i2010.growthBasisPoints, 173);
    // The July 2010 bonds' fixed rate is lower: they grew less.
    ASSERT_TRUE(plan.rows[1].growthBasisPoints);
    EXPECT_LT(*plan.rows[1].growthBasisPoints, *i2010.growthBasisPoints);
    // Five years on 07/2021: the penalty's end, read from the values.
    const PlanRow& penalty = plan.rows[2];
    EXPECT_EQ(penalty.milestone, Milestone::PenaltyEnds);
    EXPECT_EQ(penalty.milestoneMonth, Period(2021, 7));
    EXPECT_EQ(penalty.value.note, BondNote::Penalty);
    EXPECT_EQ(penalty.gainByWaiting, *penalty.valueAtMilestone - penalty.value.value);
    EXPECT_FALSE(penalty.guaranteed);
    // EE of 06/2003: face at 20 years, 06/2023, beyond the values:
    // guaranteed, 100.00 against 4 x 18.23 (N2021052003 June 001823).
    const PlanRow& twenty = plan.rows[3];
    EXPECT_EQ(twenty.milestone, Milestone::OriginalMaturity);
    EXPECT_EQ(twenty.milestoneMonth, Period(2023, 6));
    EXPECT_EQ(twenty.value.value, 7292);
    EXPECT_EQ(twenty.valueAtMilestone, 10000);
    EXPECT_EQ(twenty.gainByWaiting, 2708);
    EXPECT_TRUE(twenty.guaranteed);
    // EE of 08/1995: its 17 years passed in 2012; next, final maturity.
    EXPECT_EQ(plan.rows[4].milestone, Milestone::FinalMaturity);
    EXPECT_EQ(plan.rows[4].milestoneMonth, Period(2025, 8));
    // E of 1951: past final maturity since 05/1991.
    EXPECT_EQ(plan.rows[5].milestone, Milestone::StoppedEarning);
    EXPECT_EQ(plan.rows[5].milestoneMonth, Period(1991, 5));
    EXPECT_EQ(plan.rows[5].gainByWaiting, std::nullopt);
    // Issued in 05/2020, NO PAY then: no growth to tell.
    EXPECT_EQ(plan.rows[6].growthBasisPoints, std::nullopt);
    // In its holding period: payable 12 months from issue.
    EXPECT_EQ(plan.rows[7].milestone, Milestone::Payable);
    EXPECT_EQ(plan.rows[7].milestoneMonth, Period(2022, 1));
    EXPECT_EQ(plan.rows[7].value.note, BondNote::NotEligible);

    // The 17-year step inside the values: N2019122003 January 001821, then
    // 002500 (its face) in 01/2020, read from the values, not guaranteed.
    const Plan step = MakePlan(
        {Paper(BondSeries::EE, 100, Period(2003, 1)), Paper(BondSeries::I, 100, Period(2016, 1))},
        table, Period(2019, 12));
    EXPECT_EQ(step.rows[0].milestone, Milestone::OriginalMaturity);
    EXPECT_EQ(step.rows[0].milestoneMonth, Period(2020, 1));
    EXPECT_EQ(step.rows[0].value.value, 7284);
    EXPECT_EQ(step.rows[0].valueAtMilestone, 10000);
    EXPECT_EQ(step.rows[0].gainByWaiting, 2716);
    EXPECT_FALSE(step.rows[0].guaranteed);
    // An I bond before and after its five years (01/2021).
    EXPECT_EQ(step.rows[1].milestone, Milestone::PenaltyEnds);
    EXPECT_EQ(step.rows[1].milestoneMonth, Period(2021, 1));
    EXPECT_EQ(plan.rows[0].value.note, BondNote::None);  // I of 01/2010 in 05/2021

    // Months past the values are left empty, and so are the totals of them.
    const Plan late = MakePlan(bonds, table, Period(2021, 9));
    EXPECT_TRUE(late.rows[0].inOne);
    EXPECT_EQ(late.rows[0].inThree, std::nullopt);
    const std::string text = PlanText(late);
    EXPECT_NE(text.find("\r\nTotal,,,,,"), std::string::npos);
    EXPECT_TRUE(text.ends_with(",,,,,,,,09/2021\r\n")) << text;
    EXPECT_NE(PlanText(plan).find(
                  ",EE,paper,100.00,06/2003,72.92,72.96,73.04,73.12,original maturity,06/2023,"
                  "100.00,27.08,0.77,guaranteed,05/2021\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace marrowick
