// marrowick-convert --bonds: the report of a user's bonds and the price list
// of only their symbols, from the real files, with their warnings and
// refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "conversion/BondReport.h"
#include "conversion/BondsFile.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/PriceListFormat.h"
#include "conversion/ValueTable.h"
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

// The documents give every option of the bonds and the report's columns.
TEST_F(BondsCli, TheDocumentsGiveTheBondsOptionsAndTheReportsColumns) {
    // The man page's source writes a hyphen as \-, so the backslashes are taken out before options
    // such as --as-of are looked for.
    std::string manPage =
        ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "packaging/marrowick-convert.1");
    for (std::size_t at = manPage.find("\\-"); at != std::string::npos;
         at = manPage.find("\\-", at))
        manPage.erase(at, 1);
    const fs::path help = dir_ / "help";
    // An assertion, because without the help's text the searches below would only add failures.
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
    // The help is left out here: it has to name the options and terms above, but not list the
    // columns. The text looked for ends in a comma, so it is the beginning of the header and not
    // the whole of it.
    for (const auto& [name, text] : {documents[0], documents[1]}) {
        EXPECT_NE(text.find("Serial Number,Series,Form,Denomination,Issue Date,Issue Price,Value,"),
                  std::string::npos)
            << name << " does not give the report's columns";
    }
}

}  // namespace
