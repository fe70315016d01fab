// marrowick-convert --bonds: the report of a user's bonds and the price list
// of only their symbols, from the real files, with their warnings and
// refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "bonds/BondReport.h"
#include "bonds/BondsFile.h"
#include "bonds/ValueTable.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/PriceListFormat.h"
#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

using marrowick::test::ReadFile;
using marrowick::test::RunProgram;
using marrowick::test::TextLines;
using marrowick::test::WriteFile;

// Runs the converter with the bonds options on real value files and checks its exit code, its
// standard error and the file it writes. The expected text is made in the test itself:
// ExpectedReport calls the conversion's own report functions, and HeldLines filters a full price
// list down to the held symbols. So those comparisons check what the command line passes on, while
// literal messages and prices pin the rest. The tests work in the fixture's scratch folder, and
// several runs in a test write to the same output, so a result must be read before the next run.
constexpr const char* kClassic = MARROWICK_TEST_DATA_DIR "/sb202106.asc";
constexpr const char* kExport = MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json";

struct Result {
    int exitCode;
    std::string err;
};

class BondsCli : public marrowick::test::ScratchFolderTest {
  protected:
    BondsCli() : ScratchFolderTest("marrowick-bonds-cli-") {}

    // The error text is read into the Result once the program has ended, so the next call can use
    // the same file. Standard output is not captured; a test that needs it calls RunProgram
    // itself.
    Result Run(const std::vector<std::string>& arguments) {
        const fs::path err = dir_ / "stderr";
        const int exitCode = RunProgram(MARROWICK_CONVERT, arguments, {.error = err});
        return {exitCode, TextLines(ReadFile(err))};
    }

    // The report the conversion's own units make of the same bonds and values.
    std::string ExpectedReport(const std::string& values, marrowick::Period asOf,
                               const std::string& bonds = MARROWICK_EXAMPLE_BONDS) {
        // The table is read for the month the report is made for, so both calls must get the same
        // asOf.
        const marrowick::ValueTable table = marrowick::ReadValueTable(values, asOf);
        return marrowick::BondReportText(
            marrowick::MakeBondReport(marrowick::ReadBondsFile(bonds), table, asOf, 100));
    }

    // The lines of the full price list whose symbol is held, in its order.
    std::string HeldLines(const std::string& values, const marrowick::PriceListFormat& format,
                          const std::set<std::string>& held) {
        // The "100" has to be the base unit the program takes by default, because the runs
        // compared with this list give no --base-unit.
        const fs::path full = dir_ / "full";
        marrowick::ConvertValueFile(values, full.string(), "100", marrowick::HostFileSystem(),
                                    marrowick::MessageEncoding::SystemCodePage, format);
        const std::string text = ReadFile(full);
        const std::string_view lineEnd = marrowick::PriceListLineEnd(format.program);
        const std::string_view header = marrowick::PriceListHeader(format.program);
        // The header holds no symbol and would fail the test below, so it is kept beforehand and
        // the loop starts behind it.
        std::string kept = header.empty() ? "" : std::string(header) + std::string(lineEnd);
        for (std::size_t start = header.empty() ? 0 : header.size() + lineEnd.size();
             start < text.size();) {
            // The cut includes the line end, so the kept lines join into text that can be compared
            // byte for byte. This relies on each line, the last one too, ending with lineEnd.
            const std::size_t end = text.find(lineEnd, start) + lineEnd.size();
            const std::string line = text.substr(start, end - start);
            start = end;
            for (const std::string& symbol : held) {
                // "SB" before Beancount's symbols, a quote before hledger's and Ledger's.
                const std::size_t at = line.find(symbol);
                // The character after the symbol decides, since one symbol can begin another: a
                // held 195105E is found in a line for 195105EE, but the next character is E, so
                // the line is not taken. A comma, a quote or a space ends the symbol, depending on
                // the program's format.
                const bool whole =
                    at != std::string::npos &&
                    (at + symbol.size() == line.size() ||
                     std::string(",\" ").find(line[at + symbol.size()]) != std::string::npos);
                if (whole) {
                    kept += line;
                    // Stops at the first held symbol that matches, so a line cannot be added
                    // twice.
                    break;
                }
            }
        }
        return kept;
    }
};

TEST_F(BondsCli, AReportOfTheBondsFromAClassicFileOrAnExport) {
    const fs::path report = dir_ / "report.csv";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string values;
        marrowick::Period asOf;
    };
    // The values and the month are given apart from the arguments, because the first and last
    // cases name no month and the program has to find it in the file.
    const Case cases[] = {
        // By default the newest month of the file: 11/2021 for sb202106.asc.
        {"ClassicNewest", {kClassic}, kClassic, marrowick::Period(2021, 11)},
        {"ClassicAsOf", {"--as-of", "2021-06", kClassic}, kClassic, marrowick::Period(2021, 6)},
        {"Export", {kExport}, kExport, marrowick::Period(2023, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's own arguments go between the options and the report's path, as the values
        // file comes before the output.
        std::vector<std::string> arguments = {"--bonds", MARROWICK_EXAMPLE_BONDS, "--report"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(report.string());
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile(report), ExpectedReport(c.values, c.asOf));
        // Neither file holds the December before: the year's interest is left empty.
        const marrowick::Period december(c.asOf.Year() - 1, 12);
        // For a report as of 11/2021 the December is 12/2020, and for 05/2023 it is 12/2022. The
        // warning leaves the exit code at 0 and the report complete enough to compare.
        EXPECT_EQ(result.err, "marrowick-convert: warning: " +
                                  marrowick::MissingDecemberWarning(december, c.asOf) + "\n");
    }
    // A month the file does not hold.
    const Result missing = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--as-of",
                                "2021-12", kClassic, report.string()});
    // A missing month to value the bonds at is a failure, unlike the missing December. Its message
    // comes without the program's name in front.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "The values hold no month 12/2021.\n");
}

// The held-only list is exactly the lines of the full list whose symbol is
// held, in its order, each once, in every program's shape.
TEST_F(BondsCli, AHeldOnlyListIsTheFullListsLinesOfTheHeldSymbols) {
    // Written out by hand, so a bond added to the example bonds file needs its symbol here, and
    // the count of nine below changed with it. The set's order does not matter: HeldLines keeps
    // the order of the full list.
    const std::set<std::string> held = {"199901EE", "199901I",  "198006E", "195105E", "196803S",
                                        "199008EE", "202103EE", "202005I", "202110EE"};
    const fs::path output = dir_ / "prices";
    for (const marrowick::PriceProgramRow& row : marrowick::kPricePrograms) {
        SCOPED_TRACE(row.name);
        // The other fields keep their defaults, as the command line below gives nothing but
        // --format.
        marrowick::PriceListFormat format;
        format.program = row.program;
        const Result result = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--format",
                                   std::string(row.name), kClassic, output.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string expected = HeldLines(kClassic, format, held);
        // The count that follows guards this comparison, which would also hold if both texts were
        // empty. It expects 54 lines, or 55 with a header, and counting '\n' works for both kinds
        // of line end.
        EXPECT_EQ(ReadFile(output), expected);
        // Six months of nine symbols; the two EE bonds of 01/1999 share one.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'),
                  6 * 9 + (row.header.empty() ? 0 : 1));
    }
}

// A held symbol the values lack is named; none at all is a failure.
TEST_F(BondsCli, HeldSymbolsTheValuesLackAreNamed) {
    const fs::path bonds = dir_ / "bonds.csv";
    const fs::path output = dir_ / "prices.csv";
    // The first bond has values in the classic file; the second is issued in 2023, after the
    // file's newest month. The two rows also use both ways of writing a date.
    WriteFile(bonds, "Series,Denomination,Issue Date\nEE,100,01/1999\nI,50,2023-01\n");
    const Result some = Run({"--bonds", bonds.string(), kClassic, output.string()});
    EXPECT_EQ(some.exitCode, 0) << some.err;
    // One held symbol with a price is enough for success, so the missing one is a warning and the
    // exit code stays 0.
    EXPECT_EQ(some.err,
              "marrowick-convert: warning: the values hold no price for 202301I, a bond of the "
              "bonds file\n");
    // Now both bonds are issued after the file's newest month. The message names 202201EE first
    // although the file lists it second, so the names do not follow the order of the rows.
    WriteFile(bonds, "Series,Denomination,Issue Date\nI,50,2023-01\nEE,50,2022-01\n");
    const Result none = Run({"--bonds", bonds.string(), kClassic, output.string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err,
              "The values hold none of the bonds' months: the values hold no price for 202201EE "
              "and 202301I, bonds of the bonds file.\n");
}

// A month of NO PAY at the issue price of a $25 unit: EE 0.500000 and I
// 1.000000 per $1 of face (line 265 of sb202106.asc is NO PAY for EE 2021,
// line 518 for I 2020 from July on).
TEST_F(BondsCli, NoPayAtTheIssuePrice) {
    const fs::path output = dir_ / "prices.csv";
    // No --bonds is given: --no-pay works on the full price list too.
    const Result result = Run({"--no-pay", "issue-price", kClassic, output.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string prices = ReadFile(output);
    EXPECT_NE(prices.find("202101EE, 0.500000, 06/2021\r\n"), std::string::npos);
    EXPECT_NE(prices.find("202007I, 1.000000, 06/2021\r\n"), std::string::npos);
    // Blank months stay 0.
    EXPECT_NE(prices.find("202107EE, 0.000000, 06/2021\r\n"), std::string::npos);
    // The same month gives 0.000000 under "zero", so the 0.500000 above comes from the option.
    // This run writes over the first list, which is why that one was read into a string before.
    const Result zero = Run({"--no-pay", "zero", kClassic, output.string()});
    EXPECT_EQ(zero.exitCode, 0);
    EXPECT_NE(ReadFile(output).find("202101EE, 0.000000, 06/2021\r\n"), std::string::npos);
}

// A mistake in a file's content exits with 1 and its own message, one in the arguments with 2 and
// the usage text. After each run the output must still hold "kept".
TEST_F(BondsCli, MistakesAreNamedBeforeAnythingIsWritten) {
    const fs::path bonds = dir_ / "bonds.csv";
    const fs::path output = dir_ / "report.csv";
    WriteFile(bonds, "Series,Denomination,Issue Date\nEE,100,01/1999\nEF,100,01/1999\n");
    WriteFile(output, "kept");
    const Result bad = Run({"--bonds", bonds.string(), "--report", kClassic, output.string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err,
              "Line 3 of the bonds file: 'EF' in Series is not a series: E, EE, I or S.\n");
    EXPECT_EQ(ReadFile(output), "kept");
    // The values and the report are one file here. The error is about that, not about "kept" being
    // no value file.
    const Result sameFile =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", output.string(), output.string()});
    EXPECT_EQ(sameFile.err, "I/O error 32.\n");
    EXPECT_EQ(ReadFile(output), "kept");

    // The rows give report options without --bonds, a --format with a report, a month without its
    // leading zero, an unknown --no-pay word, a report of a fetched range, --as-of together with
    // --fetch, and an empty bonds name. The bonds file still holds the bad series, so exit code 2
    // rather than 1 shows that the arguments are refused before it is read.
    const std::vector<std::vector<std::string>> usage = {
        {"--report", kClassic, output.string()},
        {"--as-of", "2021-06", kClassic, output.string()},
        {"--bonds", bonds.string(), "--report", "--format", "gnucash", kClassic, output.string()},
        {"--bonds", bonds.string(), "--report", "--as-of", "2021-6", kClassic, output.string()},
        {"--no-pay", "half", kClassic, output.string()},
        {"--bonds", bonds.string(), "--report", "--fetch", "2023-01..2023-05", output.string()},
        {"--bonds", bonds.string(), "--report", "--as-of", "2023-05", "--fetch", "latest",
         output.string()},
        {"--bonds", "", kClassic, output.string()},
    };
    for (const std::vector<std::string>& arguments : usage) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments[0] << " " << arguments[1];
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos);
        EXPECT_EQ(ReadFile(output), "kept");
    }
}

// The June 2021 file's rows of 06/2021 as the values of another month, each
// value raised by `raise` cents: a second value file.
std::string AsOfMonth(const std::string& values, const std::string& yyyymm, int raise = 0) {
    std::string moved;
    std::size_t start = 0;
    while (start < values.size()) {
        std::size_t end = values.find('\n', start);
        end = end == std::string::npos ? values.size() : end + 1;
        std::string line = values.substr(start, end - start);
        start = end;
        if (line.substr(1, 6) != "202106") continue;
        if (line.size() >= 83) {
            line.replace(1, 6, yyyymm);
            for (std::size_t at = 11; raise != 0 && at + 6 <= 83; at += 6) {
                const std::string field = line.substr(at, 6);
                if (field.find_first_not_of("0123456789") != std::string::npos) continue;
                const std::string raised = std::to_string(std::stoi(field) + raise);
                line.replace(at, 6, std::string(6 - raised.size(), '0') + raised);
            }
        }
        moved += line;
    }
    return moved;
}

// Nothing the user keeps is replaced: not the bonds file under any name,
// not a file of values or bonds, not an old list when a new one is refused.
TEST_F(BondsCli, OutputIsNeverTheBondsTheValuesOrALostList) {
    const fs::path bonds = dir_ / "bonds.csv";
    const std::string bondsText = ReadFile(MARROWICK_EXAMPLE_BONDS);
    WriteFile(bonds, bondsText);
    // Wine makes no symbolic links; the link's case is then left out.
    const fs::path link = dir_ / "link.csv";
    std::error_code linkError;
    fs::create_symlink(bonds, link, linkError);
    const fs::path values = dir_ / "values.asc";
    WriteFile(values, ReadFile(kClassic));
    const fs::path otherBonds = dir_ / "other-bonds.csv";
    WriteFile(otherBonds, "Series;Denomination;Issue Date\r\nEE;100;01/1999\r\n");
    const fs::path json = dir_ / "export.json";
    WriteFile(json, ReadFile(kExport));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        fs::path kept;
        std::string error;
    };
    std::vector<Case> cases = {
        {"ReportOverTheBonds",
         {"--bonds", bonds.string(), "--report", kClassic, bonds.string()},
         bonds,
         "OUTPUT " + bonds.string() + " is the bonds file; name another file.\n"},
        {"ListOverAValueFile",
         {kClassic, values.string()},
         values,
         "OUTPUT " + values.string() +
             " holds redemption values (a value file or an export), which are not replaced; "
             "name another file.\n"},
        {"ReportOverAnExport",
         {"--bonds", bonds.string(), "--report", kClassic, json.string()},
         json,
         "OUTPUT " + json.string() +
             " holds redemption values (a value file or an export), which are not replaced; "
             "name another file.\n"},
        {"ListOverAnotherBondsFile",
         {kClassic, otherBonds.string()},
         otherBonds,
         "OUTPUT " + otherBonds.string() +
             " is a bonds file, which is not replaced; name another file.\n"},
    };
    if (!linkError) {
        cases.push_back({"ListOverALinkToTheBonds",
                         {"--bonds", bonds.string(), kClassic, link.string()},
                         bonds,
                         "OUTPUT " + link.string() + " is the bonds file; name another file.\n"});
    }
    for (const Case& c : cases) {
        const std::string before = ReadFile(c.kept);
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(ReadFile(c.kept), before) << c.name;
    }

    // A report and a price list are replaced as ever.
    const fs::path report = dir_ / "report.csv";
    ASSERT_EQ(Run({"--bonds", bonds.string(), "--report", kClassic, report.string()}).exitCode, 0);
    const Result again = Run({"--bonds", bonds.string(), "--report", kClassic, report.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;

    // A held-only list refused at its end leaves the old list as it was.
    const fs::path list = dir_ / "prices.csv";
    WriteFile(list, "199901EE, 1.000000, 05/2021\r\n");
    const fs::path noneHeld = dir_ / "none-held.csv";
    WriteFile(noneHeld, "Series,Denomination,Issue Date\nEE,100,01/2023\n");
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--bonds", noneHeld.string(), kClassic, list.string()},
          std::vector<std::string>{"--bonds", bonds.string(), "--base-unit", "0", kClassic,
                                   list.string()}}) {
        EXPECT_EQ(Run(refused).exitCode, 1);
        EXPECT_EQ(ReadFile(list), "199901EE, 1.000000, 05/2021\r\n");
    }
}

// Value files given together are read as one: the December before gives the
// year's interest; a month given twice is taken once, with other values refused.
TEST_F(BondsCli, SeveralValueFilesAreReadTogether) {
    const std::string june = ReadFile(kClassic);
    const fs::path december = dir_ / "sb202012.asc";
    WriteFile(december, AsOfMonth(june, "202012", -7));
    const fs::path report = dir_ / "report.csv";
    const Result both = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--as-of", "2021-06",
                             december.string(), kClassic, report.string()});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(both.err, "");  // no warning of a missing December
    const std::string text = ReadFile(report);
    // EE of 01/1999, $100: 4 x 2719 cents in 06/2021, 4 x 2712 in 12/2020.
    EXPECT_NE(
        text.find(
            ",EE,paper,100.00,01/1999,50.00,108.76,58.76,0.28,07/2021,01/2029,,100,06/2021\r\n"),
        std::string::npos)
        << text;

    // The price list of both: each file's lines, the same month only once.
    const fs::path list = dir_ / "prices.csv";
    ASSERT_EQ(Run({december.string(), kClassic, kClassic, list.string()}).exitCode, 0);
    const fs::path juneList = dir_ / "june.csv";
    const fs::path decemberList = dir_ / "december.csv";
    ASSERT_EQ(Run({kClassic, juneList.string()}).exitCode, 0);
    ASSERT_EQ(Run({december.string(), decemberList.string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(list), ReadFile(decemberList) + ReadFile(juneList));

    const fs::path changed = dir_ / "changed.asc";
    WriteFile(changed, AsOfMonth(june, "202106", 1));
    const Result refused = Run({kClassic, changed.string(), list.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "The values of 06/2021 differ between " + std::string(kClassic) +
                               " and " + changed.string() + "; give each month once.\n");

    // Values of a month the Treasury cannot have published yet.
    const fs::path future = dir_ / "future.asc";
    WriteFile(future, AsOfMonth(june, "423105"));
    const Result far =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", future.string(), report.string()});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_EQ(far.err, "These values are of 05/4231, more than six months after this month (" +
                           marrowick::Period::Current().SlashText() +
                           "): no values of it are published yet.\n");

    // A value file that repeats its rows is refused by a held list too.
    const fs::path twice = dir_ / "twice.asc";
    WriteFile(twice, june + june);
    const Result repeated =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, twice.string(), list.string()});
    EXPECT_EQ(repeated.exitCode, 1);
    EXPECT_NE(repeated.err.find(" of the value file repeats the values of series "),
              std::string::npos)
        << repeated.err;
    // So is a row repeated whose head is not of digits, as a list for
    // Quicken copies it.
    const std::string odd = "E20x106" + june.substr(7, june.find('\n') - 6);
    WriteFile(twice, june + odd + odd);
    const Result oddRepeated =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, twice.string(), list.string()});
    EXPECT_EQ(oddRepeated.exitCode, 1);
    const auto rows = static_cast<std::size_t>(std::count(june.begin(), june.end(), '\n'));
    EXPECT_NE(oddRepeated.err.find("Line " + std::to_string(rows + 2) +
                                   " of the value file repeats the values of series E"),
              std::string::npos)
        << oddRepeated.err;
}

// A bond cashed keeps its symbol's lines up to its redemption month, unless
// another bond of the symbol is held.
TEST_F(BondsCli, AHeldListStopsAtTheMonthABondWasCashed) {
    const fs::path bonds = dir_ / "bonds.csv";
    WriteFile(bonds,
              "Series,Denomination,Issue Date,Redeemed\nEE,100,01/1999,08/2021\n"
              "I,100,01/2001,07/2021\nI,100,01/2001,\n");
    const fs::path list = dir_ / "prices.csv";
    ASSERT_EQ(Run({"--bonds", bonds.string(), kClassic, list.string()}).exitCode, 0);
    const std::string lines = ReadFile(list);
    // The last of its lines is of its redemption month.
    const std::size_t last = lines.rfind("199901EE, ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(lines.substr(lines.find("\r\n", last) - 7, 7), "08/2021");
    std::size_t ee = 0;
    std::size_t i = 0;
    for (std::size_t at = lines.find("199901EE"); at != std::string::npos;
         at = lines.find("199901EE", at + 1)) {
        ++ee;
    }
    for (std::size_t at = lines.find("200101I"); at != std::string::npos;
         at = lines.find("200101I", at + 1)) {
        ++i;
    }
    EXPECT_EQ(ee, 3u);  // 06, 07 and 08/2021
    EXPECT_EQ(i, 6u);   // one of the two is still held
}

// --tax-year: the year of each bond from value files read together.
TEST_F(BondsCli, TheTaxYearFromValueFiles) {
    const fs::path bonds = dir_ / "bonds.csv";
    WriteFile(bonds,
              "Series,Denomination,Issue Date,Serial Number,Redeemed\n"
              "EE,100,01/1999,C1,06/2020\n");
    const fs::path output = dir_ / "tax.csv";
    const Result run =
        Run({"--bonds", bonds.string(), "--tax-year", "2020",
             MARROWICK_TEST_DATA_DIR "/sb201912.asc", MARROWICK_TEST_DATA_DIR "/sb202006.asc",
             MARROWICK_TEST_DATA_DIR "/sb202012.asc", output.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(output).find("\r\nC1,EE,paper,100.00,01/1999,50.00,redeemed,06/2020,107.00,"
                                    "107.92,57.92,0.92,57.00,57.92,eligible,\r\n"),
              std::string::npos)
        << ReadFile(output);
    const Result missing =
        Run({"--bonds", bonds.string(), "--tax-year", "2020", kClassic, output.string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "The values hold no month 12/2019, which the tax year 2020 needs; add "
              "the value file of that month.\n");
}

// --plan: the milestones of the bonds from value files read together.
TEST_F(BondsCli, ThePlanFromValueFiles) {
    const fs::path bonds = dir_ / "bonds.csv";
    WriteFile(bonds, "Series,Denomination,Issue Date\nEE,100,06/2003\n");
    const fs::path output = dir_ / "plan.csv";
    const Result run =
        Run({"--bonds", bonds.string(), "--plan", "--as-of", "2021-05",
             MARROWICK_TEST_DATA_DIR "/sb201912.asc", MARROWICK_TEST_DATA_DIR "/sb202006.asc",
             MARROWICK_TEST_DATA_DIR "/sb202012.asc", kClassic, output.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A plan of before is replaced, as a report is.
    const Result again =
        Run({"--bonds", bonds.string(), "--plan", "--as-of", "2021-05",
             MARROWICK_TEST_DATA_DIR "/sb201912.asc", MARROWICK_TEST_DATA_DIR "/sb202006.asc",
             MARROWICK_TEST_DATA_DIR "/sb202012.asc", kClassic, output.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadFile(output),
              "Serial Number,Series,Form,Denomination,Issue Date,Value,In 1 Month,In 3 Months,"
              "In 6 Months,Next Milestone,Milestone Month,Value At Milestone,Gain By Waiting,"
              "Growth Last 12 Months,Note,Value Month\r\n"
              ",EE,paper,100.00,06/2003,72.92,72.96,73.04,73.12,original maturity,06/2023,100.00,"
              "27.08,0.77,guaranteed,05/2021\r\n"
              "Total,,,,,72.92,72.96,73.04,73.12,,,,,,,05/2021\r\n");
}

// --format html: the report as a page, the same figures as the CSV.
TEST_F(BondsCli, AReportAsAPageToPrint) {
    const fs::path page = dir_ / "report.html";
    const Result html = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--format", "html",
                             "--as-of", "2021-06", kClassic, page.string()});
    ASSERT_EQ(html.exitCode, 0) << html.err;
    const std::string text = ReadFile(page);
    EXPECT_TRUE(text.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(text.find("Savings bonds valued in 06/2021"), std::string::npos);
    EXPECT_NE(text.find("from the bonds file " + std::string(MARROWICK_EXAMPLE_BONDS)),
              std::string::npos);
    // The CSV's total Value, 4363.14, as a person reads it.
    EXPECT_NE(text.find("<td class=\"money\">$4,363.14</td>"), std::string::npos);
    EXPECT_NE(text.find("4 bonds have stopped earning: $625.12, the first since 05/1991"),
              std::string::npos);
    const Result csv = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--format", "csv",
                            "--as-of", "2021-06", kClassic, (dir_ / "report.csv").string()});
    ASSERT_EQ(csv.exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "report.csv"), ExpectedReport(kClassic, marrowick::Period(2021, 6)));
    const Result other = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--format", "gnucash",
                              kClassic, (dir_ / "x").string()});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("a report's --format is csv (the default) or html"),
              std::string::npos);
}

// The bonds file's own failures name it and what happened.
TEST_F(BondsCli, ABondsFileThatCannotBeReadIsNamed) {
    const fs::path output = dir_ / "report.csv";
    const fs::path missing = dir_ / "missing.csv";
    const fs::path empty = dir_ / "empty.csv";
    WriteFile(empty, "Series,Denomination,Issue Date\r\n");
    const std::pair<fs::path, std::string> cases[] = {
        {missing, "There is no bonds file " + missing.string() + ".\n"},
        {dir_, "The bonds file " + dir_.string() +
                   " cannot be read: it is a folder, or you may not read it.\n"},
        {empty, "The bonds file holds no bonds: add a line for each bond under its first line.\n"},
    };
    for (const auto& [bonds, message] : cases) {
        const Result result =
            Run({"--bonds", bonds.string(), "--report", kClassic, output.string()});
        EXPECT_EQ(result.exitCode, 1) << bonds;
        EXPECT_EQ(result.err, message);
    }
    const Result zero = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--base-unit", "0",
                             kClassic, output.string()});
    EXPECT_EQ(zero.err, "Floating point division by zero.\n");
    // Not a table at all: refused at its first line, not read to its end.
    const Result zeros =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "/dev/zero", output.string()});
    EXPECT_EQ(zeros.err,
              "Line 1 of the value file has the series '\\x00', not a capital letter or a "
              "digit.\n");
}

// The documents give every option of the bonds and the report's columns.
TEST_F(BondsCli, TheDocumentsGiveTheBondsOptionsAndTheReportsColumns) {
    std::string manPage =
        ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "packaging/marrowick-convert.1");
    for (std::size_t at = manPage.find("\\-"); at != std::string::npos;
         at = manPage.find("\\-", at))
        manPage.erase(at, 1);
    const fs::path help = dir_ / "help";
    ASSERT_EQ(RunProgram(MARROWICK_CONVERT, {"--help"}, {.output = help}), 0);
    const std::pair<const char*, std::string> documents[] = {
        {"README.md", ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "README.md")},
        {"the man page", manPage},
        {"--help", ReadFile(help)},
    };
    for (const auto& [name, text] : documents) {
        for (const char* said :
             {"--bonds", "--report", "--as-of", "--no-pay", "issue-price", "Series", "Denomination",
              "Issue Date", "Serial Number", "electronic", "Shares", "NI", "NE", "P5", "MA",
              "Quicken", "GnuCash"}) {
            EXPECT_NE(text.find(said), std::string::npos) << name << " does not say " << said;
        }
    }
    for (const auto& [name, text] : {documents[0], documents[1]}) {
        EXPECT_NE(text.find("Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,"),
                  std::string::npos)
            << name << " does not give the report's columns";
        EXPECT_NE(text.find("Value Month"), std::string::npos) << name;
    }
    // What the package says of itself names My bonds and its report.
    const fs::path source(MARROWICK_SOURCE_DIR);
    EXPECT_NE(manPage.substr(0, manPage.find(".SH SYNOPSIS")).find("report of your bonds"),
              std::string::npos);
    for (const char* file :
         {"packaging/org.marrowick.Marrowick.metainfo.xml", "packaging/CMakeLists.txt"}) {
        const std::string text = ReadFile(source / file);
        EXPECT_NE(text.find("My bonds"), std::string::npos) << file;
        EXPECT_NE(text.find("report of"), std::string::npos) << file;
    }
}

}  // namespace
