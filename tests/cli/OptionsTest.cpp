// The options of marrowick-convert: each refusal as a usage problem, and
// what an accepted command line gives the run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace marrowick {
namespace {

// Calls ParseOptions directly, without starting the program, and checks both ways it can end.
// Problem turns a thrown UsageProblem into its message and an accepted command line into nullopt;
// an exception of another type passes through and fails the test. The first test compares a table
// of refused command lines with their exact messages, and the second reads the fields of the
// Options that accepted ones give.
std::optional<std::string> Problem(std::vector<std::string> args, bool canFetch = true) {
    // ParseOptions expects the program's name first, as in argv. Adding it here keeps the table to
    // the arguments a user types; args is a copy, so the table itself does not change.
    args.insert(args.begin(), "marrowick-convert");
    try {
        ParseOptions(args, canFetch);
    } catch (const UsageProblem& usage) {
        return usage.Problem();
    }
    return std::nullopt;
}

TEST(Options, EachRefusalSaysWhatIsWrong) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The bare message, without the program name in front or the usage text after it that the
        // program prints on standard error.
        const char* problem;
    };
    // The last path is OUTPUT and those before it are INPUTs, so "-", "-", "out" names standard
    // input twice. After --fetch the only path is OUTPUT, which is why those cases end in a lone
    // "o" and why "in", "out" is one too many. Where a line breaks more than one rule, the
    // expected message also fixes which refusal comes first.
    const Case cases[] = {
        {"NoPaths", {}, "expected INPUT and OUTPUT"},
        {"OnePath", {"in"}, "expected INPUT and OUTPUT"},
        {"MissingValue", {"--base-unit"}, "--base-unit needs a value"},
        {"Unknown", {"--bogus", "a", "b"}, "unknown option --bogus"},
        {"EmptyName", {"in", ""}, "an empty file name; use - for standard input or output"},
        {"StandardInputTwice", {"-", "-", "out"}, "standard input can be only one INPUT"},
        {"UnknownFormat",
         {"--format", "excel", "a", "b"},
         "unknown format 'excel'; the formats are quicken, gnucash, hledger, ledger, beancount "
         "and moneydance"},
        {"NamespaceWithoutGnuCash",
         {"--namespace", "X", "a", "b"},
         "--namespace needs --format gnucash"},
        {"BadNamespace",
         {"--format", "gnucash", "--namespace", "a,b", "a", "b"},
         "the namespace must not be empty or hold a comma, a double quote or a line break"},
        {"NoPay", {"--no-pay", "half", "a", "b"}, "--no-pay takes zero or issue-price"},
        {"ReportWithoutBonds", {"--report", "a", "b"}, "--report needs --bonds FILE"},
        {"ReportWithFormat",
         {"--bonds", "b.csv", "--report", "--format", "gnucash", "a", "b"},
         "a report's --format is csv (the default) or html"},
        {"ReportWithNamespace",
         {"--bonds", "b.csv", "--report", "--namespace", "X", "a", "b"},
         "--namespace needs --format gnucash"},
        {"AsOfWithoutReport", {"--as-of", "2021-06", "a", "b"}, "--as-of goes with --report"},
        {"AsOfNotAMonth",
         {"--bonds", "b.csv", "--report", "--as-of", "2021-6", "a", "b"},
         "'2021-6' is not a month; use YYYY-MM"},
        {"AsOfWithFetch",
         {"--bonds", "b.csv", "--report", "--as-of", "2021-06", "--fetch", "latest", "o"},
         "--as-of goes with INPUT; with --fetch the report is of the month fetched"},
        {"ReportOfARange",
         {"--bonds", "b.csv", "--report", "--fetch", "2023-01..2023-05", "o"},
         "a report values the bonds in one month: --fetch MONTH or latest"},
        {"FetchWithInput",
         {"--fetch", "latest", "in", "out"},
         "expected OUTPUT after --fetch PERIOD"},
        {"ApiBaseNotWeb",
         {"--fetch", "latest", "--api-base", "ftp://x", "o"},
         "--api-base needs an http:// or https:// address"},
        {"SaveDownloadWithoutFetch",
         {"--save-download", "d.json", "a", "b"},
         "--save-download and --api-base need --fetch"},
        {"BothToStandardOutput",
         {"--fetch", "latest", "--save-download", "-", "-"},
         "--save-download and OUTPUT cannot both be standard output"},
        {"EmptyBonds", {"--bonds", "", "a", "b"}, "an empty file name; use - for standard input"},
        {"PlanWithoutBonds", {"--plan", "a", "b"}, "--plan needs --bonds FILE"},
        {"PlanAndReport",
         {"--bonds", "b.csv", "--plan", "--report", "a", "b"},
         "--plan, --report and --tax-year write different files: give one"},
        {"PlanAndTaxYear",
         {"--bonds", "b.csv", "--plan", "--tax-year", "2020", "a", "b"},
         "--plan, --report and --tax-year write different files: give one"},
        {"TaxYearWithoutBonds", {"--tax-year", "2020", "a", "b"}, "--tax-year needs --bonds FILE"},
        {"TaxYearAndReport",
         {"--bonds", "b.csv", "--tax-year", "2020", "--report", "a", "b"},
         "--tax-year and --report write different files: give one"},
        {"TaxYearNotAYear",
         {"--bonds", "b.csv", "--tax-year", "20", "a", "b"},
         "'20' is not a year; use YYYY"},
        {"TaxYearWithAsOf",
         {"--bonds", "b.csv", "--tax-year", "2020", "--as-of", "2020-12", "a", "b"},
         "--as-of goes with --report"},
    };
    for (const Case& c : cases) {
        // A command line that is wrongly accepted gives nullopt, which equals no message, so it
        // fails here under the case's name.
        EXPECT_EQ(Problem(c.args), std::optional<std::string>(c.problem)) << c.name;
    }
    // Kept out of the table, whose cases run with fetching available. The arguments are in order,
    // so the refusal comes from canFetch being false.
    EXPECT_EQ(Problem({"--fetch", "latest", "o"}, false),
              "--fetch is not available: this build cannot download");
}

TEST(Options, AnAcceptedCommandLineGivesTheRunItsValues) {
    // Mixes both ways of giving a value, --bonds=b.csv and --base-unit -100, and has two inputs,
    // one of them standard input.
    const Options several =
        ParseOptions({"marrowick-convert", "--bonds=b.csv", "--report", "--as-of", "2021-06",
                      "--base-unit", "-100", "dec.asc", "-", "report.csv"},
                     true);
    // Inputs keep their order, and "-" is stored as an empty string. An empty name typed by the
    // user therefore has to be refused, or it would be taken for a standard stream.
    EXPECT_EQ(several.inputs, (std::vector<std::string>{"dec.asc", ""}));
    EXPECT_EQ(several.output, "report.csv");
    // The base unit stays text at this stage; whether it is a number is not a matter of usage.
    EXPECT_EQ(several.baseUnit.text, "-100");
    EXPECT_EQ(several.asOf, Period(2021, 6));
    EXPECT_TRUE(several.report);
    const Options fetch = ParseOptions(
        {"marrowick-convert", "--fetch", "2020-01..latest", "--save-download", "-", "out.csv"},
        true);
    // Has to hold before the lines below look inside fetch, so a failure ends the test here.
    ASSERT_TRUE(fetch.fetch);
    EXPECT_EQ(fetch.fetch->first, Period(2020, 1));
    // "latest" as the end of a range leaves the last month open: "2020-01..latest" gives a first
    // month of January 2020 and no last one.
    EXPECT_EQ(fetch.fetch->last, std::nullopt);
    EXPECT_EQ(fetch.saveDownload, "");
    // With --fetch the single path, out.csv, is the output and leaves nothing to count as input.
    EXPECT_TRUE(fetch.inputs.empty());
    // --help ends the reading where it stands: nothing after it is checked.
    EXPECT_EQ(ParseOptions({"marrowick-convert", "--help", "--bogus"}, true).action,
              Options::Action::Help);
    // After --, an argument that looks like an option is a file.
    EXPECT_EQ(ParseOptions({"marrowick-convert", "--", "--in", "out"}, true).inputs,
              (std::vector<std::string>{"--in"}));
}

}  // namespace
}  // namespace marrowick
