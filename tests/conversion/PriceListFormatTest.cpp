// The price list of every program: the same value file and the same export
// give each program the bytes of a fixture checked by hand against the
// program's own import rules, and a failure part way leaves what it leaves
// for Quicken.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "conversion/ConvertValueFile.h"
#include "conversion/PriceListFormat.h"
#include "tests/support/FailureOf.h"
#include "tests/support/Files.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ValueFileText.h"

namespace marrowick {
namespace {

using test::FailureOf;
using test::MemoryFileSystem;
using test::ValueRow;

// tests/data/formats: values.asc (two rows of the June 2021 value file),
// export.csv (the same bonds' records of the May 2023 export), and for each
// program NAME the price lists values.NAME and export.NAME.
std::string Fixture(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(MARROWICK_TEST_DATA_DIR) / "formats" / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
    return test::ReadFile(path);
}

struct RunResult {
    std::optional<std::string> failure;
    std::string output;
};

RunResult Convert(const std::string& input, const PriceListFormat& format) {
    MemoryFileSystem files;
    files.input = input;
    RunResult run;
    run.failure = FailureOf([&] {
        ConvertValueFile("in", "out", "100", files, MessageEncoding::SystemCodePage, format);
    });
    run.output = files.output;
    return run;
}

PriceListFormat FormatOf(PriceProgram program) {
    PriceListFormat format;
    format.program = program;
    return format;
}

TEST(PriceListFormats, EveryProgramGetsTheBytesOfItsFixture) {
    for (const std::string input : {"values", "export"}) {
        const std::string values = Fixture(input + (input == "values" ? ".asc" : ".csv"));
        for (const PriceProgramRow& program : kPricePrograms) {
            SCOPED_TRACE(input + "." + std::string(program.name));
            const RunResult run = Convert(values, FormatOf(program.program));
            EXPECT_EQ(run.failure, std::nullopt);
            EXPECT_EQ(run.output, Fixture(input + "." + std::string(program.name)));
        }
    }
    // A file without a price line has no header either.
    for (const PriceProgramRow& program : kPricePrograms) {
        const RunResult run = Convert("", FormatOf(program.program));
        EXPECT_EQ(run.failure, std::nullopt) << program.name;
        EXPECT_EQ(run.output, "") << program.name;
    }
}

// Quicken's list is what it has always been, by default too.
TEST(PriceListFormats, QuickensIsTheDefaultWithItsOwnLineEnds) {
    const std::string quicken = Fixture("values.quicken");
    EXPECT_EQ(Convert(Fixture("values.asc"), {}).output, quicken);
    EXPECT_TRUE(quicken.starts_with("199901EE, 1.087600, 06/2021\r\n"));
    for (const PriceProgramRow& program : kPricePrograms) {
        if (program.program == PriceProgram::Quicken) continue;
        const std::string output = Fixture("values." + std::string(program.name));
        EXPECT_EQ(output.find('\r'), std::string::npos) << program.name;
        EXPECT_TRUE(output.ends_with("\n")) << program.name;
    }
}

TEST(PriceListFormats, GnuCashLinesCarryTheNamespaceGiven) {
    PriceListFormat format = FormatOf(PriceProgram::GnuCash);
    format.gnuCashNamespace = "US Savings Bonds";
    std::string expected = Fixture("values.gnucash");
    for (std::size_t at = expected.find(",SAVINGSBOND,"); at != std::string::npos;
         at = expected.find(",SAVINGSBOND,", at)) {
        expected.replace(at + 1, 11, format.gnuCashNamespace);
    }
    EXPECT_EQ(Convert(Fixture("values.asc"), format).output, expected);
    EXPECT_TRUE(
        expected.starts_with("Date,From Namespace,From Symbol,Amount,Currency To\n"
                             "2021-06-01,US Savings Bonds,199901EE,1.087600,USD\n"));
}

// The run writes out after each row in every program's shape: a failure in
// row 3 leaves the header, once, and the lines of rows 1 and 2. A failure in
// row 1 leaves nothing, not even a header.
TEST(PriceListFormats, AFailurePartWayLeavesTheHeaderAndTheRowsBeforeIt) {
    const std::string values = Fixture("values.asc");
    const std::string exportCsv = Fixture("export.csv");
    const std::string badRow = ValueRow("N2021061999", "  12.5");
    const std::string badRecord =
        "2023-05,E,2023,5,1980,110.62,110.62,abc,110.62,111.75,111.75,111.75,111.75,111.75,"
        "111.75,111.75,111.75,1\n";
    struct FailureCase {
        const char* name;
        std::string input;
        std::string failure;
        std::string fixture;  // what the run leaves: that list's bytes, or none
    };
    const FailureCase cases[] = {
        {"ValueInRowThree", values + badRow + values, "'  12.5' is not a valid integer value",
         "values"},
        {"RecordThree", exportCsv + badRecord, "'abc' is not a valid issue_mar_amt in record 3",
         "export"},
        {"ValueInRowOne", badRow + values, "'  12.5' is not a valid integer value", ""},
    };
    for (const FailureCase& c : cases) {
        for (const PriceProgramRow& program : kPricePrograms) {
            SCOPED_TRACE(std::string(c.name) + " " + std::string(program.name));
            const RunResult run = Convert(c.input, FormatOf(program.program));
            EXPECT_EQ(run.failure, c.failure);
            EXPECT_EQ(run.output, c.fixture.empty()
                                      ? ""
                                      : Fixture(c.fixture + "." + std::string(program.name)));
        }
    }
}

// A damaged file's fields are copied as they stand, as into Quicken's lines:
// the month and year of the date, the year and the series of the symbol.
// Quicken's lines copy a row's head fields as they stand. In the other
// programs' files an odd one breaks or changes the file (a quote or ";" in a
// symbol, a line feed that ends a line, "=" that starts a spreadsheet
// formula): the row is refused there, after the rows before it.
TEST(PriceListFormats, OddHeadFieldsAreCopiedForQuickenAndRefusedElsewhere) {
    const std::string good = ValueRow("N2021061999", "002500");
    struct Case {
        const char* name;
        std::string head;
        std::string quicken;  // the first line Quicken gets
        std::string refusal;  // what the other programs say of line 2
    };
    const Case cases[] = {
        {"LettersInTheYears", "Q2O2l 6199x", "199x01Q, 1.000000,  6/2O2l",
         "has '2O2l' for its value year, not four digits"},
        {"QuoteSeries", "\"2021061999", "199901\", 1.000000, 06/2021",
         "has the series '\"', not a capital letter or a digit"},
        {"SemicolonSeries", ";2021061999", "199901;, 1.000000, 06/2021",
         "has the series ';', not a capital letter or a digit"},
        {"FormulaSeries", "=2021061999", "199901=, 1.000000, 06/2021",
         "has the series '=', not a capital letter or a digit"},
        {"LowerCaseSeries", "n2021061999", "199901n, 1.000000, 06/2021",
         "has the series 'n', not a capital letter or a digit"},
        {"LineFeedInTheValueYear", "E20\n1061999", "199901E, 1.000000, 06/20\n1",
         "has '20\n1' for its value year, not four digits"},
        {"MonthThirteen", "E2021131999", "199901E, 1.000000, 13/2021",
         "has '13' for its value month, not 01 to 12"},
        {"MonthZero", "E2021001999", "199901E, 1.000000, 00/2021",
         "has '00' for its value month, not 01 to 12"},
        {"BlankInTheIssueYear", "E20210619 9", "19 901E, 1.000000, 06/2021",
         "has '19 9' for its issue year, not four digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = good + ValueRow(c.head, "002500");
        const RunResult quicken = Convert(input, FormatOf(PriceProgram::Quicken));
        EXPECT_EQ(quicken.failure, std::nullopt);
        EXPECT_NE(quicken.output.find("\r\n" + c.quicken + "\r\n"), std::string::npos)
            << quicken.output;
        for (const PriceProgramRow& program : kPricePrograms) {
            if (program.program == PriceProgram::Quicken) continue;
            const PriceListFormat format = FormatOf(program.program);
            const RunResult run = Convert(input, format);
            EXPECT_EQ(run.failure, "Line 2 of the value file " + c.refusal) << program.name;
            EXPECT_EQ(run.output, Convert(good, format).output) << program.name;
        }
    }
}

TEST(PriceListFormats, TheCommandLineNamesEachProgramOnce) {
    const std::pair<std::string, std::optional<PriceProgram>> cases[] = {
        {"quicken", PriceProgram::Quicken},
        {"gnucash", PriceProgram::GnuCash},
        {"hledger", PriceProgram::Hledger},
        {"ledger", PriceProgram::Ledger},
        {"beancount", PriceProgram::Beancount},
        {"moneydance", PriceProgram::Moneydance},
        {"GnuCash", std::nullopt},
        {"ledge", std::nullopt},
        {"", std::nullopt},
        {"quicken ", std::nullopt},
    };
    for (const auto& [name, program] : cases) EXPECT_EQ(PriceProgramNamed(name), program) << name;
    EXPECT_EQ(kPricePrograms.front().program, PriceProgram::Quicken);
}

TEST(PriceListFormats, ANamespaceMustStandAsOneCsvField) {
    const std::pair<std::string, bool> cases[] = {
        {"SAVINGSBOND", true}, {"US Savings Bonds", true}, {"Sparbriefe \xC3\xA4", true},
        {"", false},           {"US,Bonds", false},        {"\"Bonds\"", false},
        {"Bonds\n", false},    {"Bonds\r", false},
    };
    for (const auto& [name, usable] : cases) {
        EXPECT_EQ(IsUsableGnuCashNamespace(name), usable) << name;
    }
}

}  // namespace
}  // namespace marrowick
