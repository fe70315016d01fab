// marrowick-convert run as a user runs it: arguments, streams, exit codes, messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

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
using marrowick::test::Utf8;
using marrowick::test::WriteFile;

// Runs the converter as a separate process and judges it by its exit code, its two captured
// streams and the files it leaves. Run does the capturing, while Expected calls the conversion
// in-process on the example file, so that many tests compare the two outputs whole instead of
// keeping stored results. Both write under fixed names in the scratch folder dir_ (stdout, stderr,
// expected.csv), which a test must not take for files of its own. The exit codes checked are 0 for
// success, 1 for a conversion that fails and 2 for a command line that is refused. Later tests
// hold the documents and the help text to what the real June 2021 file gives.
struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

class Cli : public marrowick::test::ScratchFolderTest {
  protected:
    Cli() : ScratchFolderTest("marrowick-cli-") {}

    // Runs the converter with `arguments`, standard input from `input` (empty
    // without one), standard output into the test's folder or, when
    // `appendTo` is given, after what that file holds.
    Result Run(const std::vector<std::string>& arguments,
               const std::optional<fs::path>& input = std::nullopt,
               const std::optional<fs::path>& appendTo = std::nullopt) {
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        // With appendTo the program writes elsewhere, so an older stdout file would otherwise be
        // read back below as the output of this run.
        fs::remove(out);
        const int exitCode = RunProgram(MARROWICK_CONVERT, arguments,
                                        {.input = input,
                                         .output = appendTo.value_or(out),
                                         .appendOutput = appendTo.has_value(),
                                         .error = err});
        // The output stays as raw bytes because the line ends of a price list are part of what is
        // tested. Messages go through TextLines and are compared with texts that end in \n. Both
        // are held as strings, so a Result stays valid after the next Run reuses the files.
        return {exitCode, ReadFile(out), TextLines(ReadFile(err))};
    }

    // What the conversion itself writes, for comparison.
    std::string Expected(const std::string& baseUnit,
                         const marrowick::PriceListFormat& format = {}) {
        // Each call writes this one file again and returns its text, so an earlier expected text
        // is not affected by a later call.
        const fs::path path = dir_ / "expected.csv";
        // The input is fixed to the example file: compare the result only with runs on that file
        // or on a copy of its bytes. The default format belongs to runs without --format.
        marrowick::ConvertValueFile(MARROWICK_EXAMPLE, path.string(), baseUnit,
                                    marrowick::HostFileSystem(),
                                    marrowick::MessageEncoding::SystemCodePage, format);
        return ReadFile(path);
    }
};

// The run without an option has to equal a conversion with "100", which makes 100 the default that
// this test fixes.
TEST_F(Cli, ConvertsWithTheDefaultOrTheGivenBaseUnit) {
    const std::string output = (dir_ / "prices.csv").string();
    const Result byDefault = Run({MARROWICK_EXAMPLE, output});
    EXPECT_EQ(byDefault.exitCode, 0);
    EXPECT_EQ(byDefault.err, "");
    EXPECT_EQ(ReadFile(output), Expected("100"));

    // The value may follow as its own argument or after an equals sign: "--base-unit" "-100" and
    // "--base-unit=-100" must mean the same. The leading dash of -100 must not make it an option.
    for (const std::string form : {"--base-unit", "--base-unit="}) {
        const std::vector<std::string> arguments =
            form == "--base-unit"
                ? std::vector<std::string>{form, "-100", MARROWICK_EXAMPLE, output}
                : std::vector<std::string>{form + "-100", MARROWICK_EXAMPLE, output};
        EXPECT_EQ(Run(arguments).exitCode, 0) << form;
        // The output file already holds a price list from the run before, so this also needs an
        // existing price list to be replaced.
        EXPECT_EQ(ReadFile(output), Expected("-100")) << form;
    }
}

TEST_F(Cli, EachFormatWritesTheLinesOfItsProgram) {
    const std::string output = (dir_ / "prices").string();
    // Walking the table covers a program added to it without a change here. The row's name goes on
    // the command line and its enumerator into the in-process format, so the test also ties the
    // two together.
    for (const marrowick::PriceProgramRow& program : marrowick::kPricePrograms) {
        marrowick::PriceListFormat format;
        format.program = program.program;
        const Result result =
            Run({"--format", std::string(program.name), MARROWICK_EXAMPLE, output});
        EXPECT_EQ(result.exitCode, 0) << program.name;
        EXPECT_EQ(result.err, "") << program.name;
        EXPECT_EQ(ReadFile(output), Expected("100", format)) << program.name;
    }
    marrowick::PriceListFormat gnuCash;
    gnuCash.program = marrowick::PriceProgram::GnuCash;
    gnuCash.gnuCashNamespace = "US Savings Bonds";
    // The namespace comes before the format it depends on, so whether it is allowed can be decided
    // only once the options have been read, not as each one is met.
    EXPECT_EQ(Run({"--namespace=US Savings Bonds", "--format=gnucash", MARROWICK_EXAMPLE, output})
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(output), Expected("100", gnuCash));
    const Result piped = Run(
        {"--format", "gnucash", "--namespace", "US Savings Bonds", "--base-unit", "25", "-", "-"},
        MARROWICK_EXAMPLE);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, Expected("25", gnuCash));
    // Comparing with Expected shows only that the program and the conversion agree. This literal
    // header and row fix the text itself, including the bare \n line ends, where Quicken's list
    // has \r\n.
    EXPECT_TRUE(
        piped.out.starts_with("Date,From Namespace,From Symbol,Amount,Currency To\n"
                              "2021-06-01,US Savings Bonds,198001E,17.699200,USD\n"));
}

// A format that does not exist, or a namespace where no line holds one, is
// refused before either file is touched.
TEST_F(Cli, AnUnknownFormatOrANamespaceOutOfPlaceIsAUsageError) {
    const std::string output = (dir_ / "prices.csv").string();
    // The names are spelled out in the order the message gives them, not taken from
    // kPricePrograms, so a change to the formats listed there has to be made here too.
    const std::string names =
        "the formats are quicken, gnucash, hledger, ledger, beancount and moneydance\n";
    const std::string badNamespace =
        "the namespace must not be empty or hold a comma, a double quote or a line break\n";
    // Format names are case-sensitive, as 'GnuCash' shows. An empty value is still a value:
    // "--format=" is an unknown format '', while a bare "--format" at the end needs one. The
    // namespace cases take the refused contents in turn: empty, a comma, double quotes and a line
    // break.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--format", "GnuCash", MARROWICK_EXAMPLE, output}, "unknown format 'GnuCash'; " + names},
        {{"--format=", MARROWICK_EXAMPLE, output}, "unknown format ''; " + names},
        {{"--format"}, "--format needs a value\n"},
        {{"--namespace", "BONDS", MARROWICK_EXAMPLE, output},
         "--namespace needs --format gnucash\n"},
        {{"--format", "hledger", "--namespace", "BONDS", MARROWICK_EXAMPLE, output},
         "--namespace needs --format gnucash\n"},
        {{"--format", "gnucash", "--namespace", "", MARROWICK_EXAMPLE, output}, badNamespace},
        {{"--format", "gnucash", "--namespace", "US,Bonds", MARROWICK_EXAMPLE, output},
         badNamespace},
        {{"--format", "gnucash", "--namespace", "\"Bonds\"", MARROWICK_EXAMPLE, output},
         badNamespace},
        {{"--format", "gnucash", "--namespace", "Bonds\n", MARROWICK_EXAMPLE, output},
         badNamespace},
    };
    for (const auto& [arguments, message] : cases) {
        // Written anew for each case, so that one case that touched the file could not make the
        // later ones fail as well.
        WriteFile(output, "kept");
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << message;
        // Only the start is compared, since the usage text follows the message on the same stream.
        EXPECT_TRUE(result.err.starts_with("marrowick-convert: " + message)) << result.err;
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos);
        EXPECT_EQ(ReadFile(output), "kept") << message;
    }
}

TEST_F(Cli, DashMeansStandardInputAndOutput) {
    const Result result = Run({"--base-unit", "25", "-", "-"}, MARROWICK_EXAMPLE);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Expected("25"));
    // The same bond, month and base unit as in the piped GnuCash run give the same 17.699200 here;
    // only the layout, the date form and the line ends differ.
    EXPECT_TRUE(result.out.starts_with("198001E, 17.699200, 06/2021\r\n"));
}

// Names in any script convert, on Windows also those outside the ANSI code
// page, which only the wide command line holds.
TEST_F(Cli, ConvertsBetweenNamesInAnyScript) {
    struct NameCase {
        // Plain ASCII, for the failure messages; the file names themselves are in the two fields
        // below.
        const char* name;
        // UTF-8 by type, so fs::path decodes it as such whatever the system's narrow encoding is.
        std::u8string input;
        std::u8string output;
    };
    const NameCase cases[] = {
        {"Latin", u8"values.asc", u8"prices.csv"},
        {"Cyrillic", u8"значения.asc", u8"цены.csv"},
        {"Cjk", u8"償還額.asc", u8"価格表.csv"},
    };
    // Computed once, because each input below is a byte-for-byte copy of the example; only the
    // names differ.
    const std::string expected = Expected("100");
    for (const NameCase& c : cases) {
        const fs::path input = dir_ / fs::path(c.input);
        const fs::path output = dir_ / fs::path(c.output);
        WriteFile(input, ReadFile(MARROWICK_EXAMPLE));
        // Utf8 rather than path::string(), which goes through the platform's narrow encoding and
        // on Windows need not be able to hold these letters.
        const Result result = Run({Utf8(input), Utf8(output)});
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(ReadFile(output), expected) << c.name;
    }
}

// A standard stream that is the other file is refused as two names for one
// file are, before anything is emptied.
TEST_F(Cli, AStandardStreamThatIsTheOtherFileIsRefusedAndKeepsItsContent) {
    const fs::path file = dir_ / "prices.csv";
    const std::string content = ReadFile(MARROWICK_EXAMPLE);
    struct StreamCase {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<fs::path> input;
        // Standard output is opened for appending because a plain redirection would empty the file
        // before the converter started, and there would be no content left to check.
        std::optional<fs::path> appendTo;
        std::string error;
    };
    const std::string holdsValues = "OUTPUT " + file.string() +
                                    " holds redemption values (a value file or an export), which "
                                    "are not replaced; name another file.\n";
    const StreamCase cases[] = {
        // Refused as the values it holds are: it is not replaced either way.
        {"StandardInputIsTheOutput", {"-", file.string()}, file, std::nullopt, holdsValues},
        {"StandardOutputIsTheInput", {file.string(), "-"}, std::nullopt, file, "I/O error 32.\n"},
        {"BothStreamsAreOneFile", {"-", "-"}, file, file, "I/O error 32.\n"},
    };
    for (const StreamCase& c : cases) {
        // Puts the values back for each case, so the content check below speaks of this run alone.
        WriteFile(file, content);
        const Result result = Run(c.arguments, c.input, c.appendTo);
        // The arguments are well formed, so this is a failed run with exit code 1, not a usage
        // error with 2.
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(ReadFile(file), content) << c.name;
    }
    // Standard input from another file still converts into the named file.
    WriteFile(file, "199901EE, 1.000000, 05/2021\r\n");
    // The named file now holds a price line instead of redemption values, so it may be replaced.
    // Equality with the full expected text also shows that the old 05/2021 line is gone and
    // nothing was appended.
    const Result fine = Run({"-", file.string()}, MARROWICK_EXAMPLE);
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(ReadFile(file), Expected("100"));
}

TEST_F(Cli, AFailureIsShownAsTheWindowWouldShowItAndExitsWithOne) {
    const std::string output = (dir_ / "prices.csv").string();
    // Named twice, a file the user may write: Windows refuses to write one
    // the user may not (under Wine the tests run as nobody) before it sees
    // that both names are one file.
    const std::string values = (dir_ / "values.asc").string();
    WriteFile(values, ReadFile(MARROWICK_EXAMPLE));
    // A bad base unit counts as a failure of the conversion, not of usage. An empty text and "abc"
    // do not parse as integers, while "0" parses and fails only when a value is divided by it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{(dir_ / "missing.asc").string(), output}, "File not found.\n"},
        {{"--base-unit", "", MARROWICK_EXAMPLE, output}, "'' is not a valid integer value.\n"},
        {{"--base-unit", "abc", MARROWICK_EXAMPLE, output},
         "'abc' is not a valid integer value.\n"},
        {{"--base-unit", "0", MARROWICK_EXAMPLE, output}, "Floating point division by zero.\n"},
        {{values, values}, "I/O error 32.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1) << message;
        // The whole text is compared: unlike a usage error, a failure carries neither the
        // program's name in front nor the usage text after it.
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
}

// The help's worked example is what the program computes for that real row.
TEST_F(Cli, TheHelpsWorkedExampleIsWhatTheConversionGives) {
    const std::string help = Run({"--help"}).out;
    const fs::path output = dir_ / "prices.csv";
    // Price is redemption value divided by base unit. The value behind this row is 108.76, so 100
    // gives 1.087600, 1000 gives 0.108760 and 1 gives 108.760000. The first pair names its type so
    // that the list's element type can be deduced; the other two follow it.
    for (const auto& [baseUnit, price] : {std::pair<std::string, std::string>{"100", "1.087600"},
                                          {"1000", "0.108760"},
                                          {"1", "108.760000"}}) {
        // Stops the test on failure, because the output file could still hold the list of the
        // previous base unit.
        ASSERT_EQ(
            Run({"--base-unit", baseUnit, MARROWICK_TEST_DATA_DIR "/sb202106.asc", output.string()})
                .exitCode,
            0);
        EXPECT_NE(ReadFile(output).find("199901EE, " + price + ", 06/2021\r\n"), std::string::npos)
            << baseUnit;
        // The trailing space ends the number: without it, "with 100" would also be found in "with
        // 1000".
        EXPECT_NE(help.find(price + " with " + baseUnit + " "), std::string::npos) << baseUnit;
    }
    EXPECT_NE(help.find("199901EE, 1.087600, 06/2021"), std::string::npos);
}

// A price line that the user reads in a document is one that the real file
// gives: no made-up value or month.
TEST_F(Cli, EveryPriceLineTheDocumentsQuoteIsOneTheRealFileGives) {
    // Collects the lists for three base units, so a document may quote a price at 1, 100 or 1000.
    // The check does not ask which of them the document says it used.
    std::string written;
    const fs::path output = dir_ / "prices.csv";
    for (const char* baseUnit : {"1", "100", "1000"}) {
        ASSERT_EQ(
            Run({"--base-unit", baseUnit, MARROWICK_TEST_DATA_DIR "/sb202106.asc", output.string()})
                .exitCode,
            0);
        written += ReadFile(output);
    }
    // Matches lines such as "199901EE, 1.087600, 06/2021" anywhere in a text, without a line end,
    // because a document may put its own markup around them. The \r\n is added for the search in
    // the written lists.
    const std::regex priceLine(R"([0-9]{6}[A-Z]{1,2}, [0-9]+\.[0-9]{6}, [0-9]{2}/[0-9]{4})");
    for (const char* document :
         {"README.md", "packaging/marrowick-convert.1",
          "packaging/org.marrowick.Marrowick.metainfo.xml", "ui/help.html"}) {
        const std::string text = ReadFile(fs::path(MARROWICK_SOURCE_DIR) / document);
        // Counts the matches, since a document without any would pass the loop without a single
        // check.
        int quoted = 0;
        // The iterators point into text and refer to priceLine, so both have to be named objects
        // that outlive the loop.
        for (auto match = std::sregex_iterator(text.begin(), text.end(), priceLine);
             match != std::sregex_iterator(); ++match, ++quoted) {
            EXPECT_NE(written.find(match->str() + "\r\n"), std::string::npos)
                << document << " quotes " << match->str();
        }
        EXPECT_GT(quoted, 0) << document << " quotes no price line";
    }
}

// The same for the other programs' lines: each document quotes, for every
// format, its header and lines that the real file gives.
TEST_F(Cli, EveryLineOfAnotherProgramTheDocumentsQuoteIsOneTheRealFileGives) {
    struct Format {
        const char* name;
        std::regex line;
    };
    // Prices are dated the first of the month, hence the fixed 01. The hledger and ledger patterns
    // differ only in the date separator, - against /. SAVINGSBOND is the namespace written when
    // none is given, and beancount symbols carry SB in front.
    const Format formats[] = {
        {"gnucash",
         std::regex(
             R"(2[0-9]{3}-[0-9]{2}-01,SAVINGSBOND,[0-9]{6}[A-Z]{1,2},[0-9]+\.[0-9]{6},USD)")},
        {"hledger",
         std::regex(R"re(P 2[0-9]{3}-[0-9]{2}-01 "[0-9]{6}[A-Z]{1,2}" \$[0-9]+\.[0-9]{6})re")},
        {"ledger",
         std::regex(R"re(P 2[0-9]{3}/[0-9]{2}/01 "[0-9]{6}[A-Z]{1,2}" \$[0-9]+\.[0-9]{6})re")},
        {"beancount",
         std::regex(R"(2[0-9]{3}-[0-9]{2}-01 price SB[0-9]{6}[A-Z]{1,2} [0-9]+\.[0-9]{6} USD)")},
        {"moneydance", std::regex(R"([0-9]{6}[A-Z]{1,2},2[0-9]{3}-[0-9]{2}-01,[0-9]+\.[0-9]{6})")},
    };
    // The man page's source writes its hyphens as \-.
    std::string manPage =
        ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "packaging/marrowick-convert.1");
    // Dropping the backslash leaves the hyphen at the same position, and the search goes on from
    // there: "2021\-06\-01" becomes "2021-06-01", which the date patterns can match.
    for (std::size_t at = manPage.find("\\-"); at != std::string::npos;
         at = manPage.find("\\-", at))
        manPage.erase(at, 1);
    const std::pair<const char*, std::string> documents[] = {
        {"README.md", ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "README.md")},
        {"packaging/marrowick-convert.1", manPage},
        {"--help", Run({"--help"}).out},
        {"ui/help.html", ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "ui/help.html")},
    };
    const fs::path output = dir_ / "prices";
    for (const Format& format : formats) {
        ASSERT_EQ(
            Run({"--format", format.name, MARROWICK_TEST_DATA_DIR "/sb202106.asc", output.string()})
                .exitCode,
            0);
        // The added line break gives the first line one in front too, so a quote can be searched
        // for between two breaks and must equal a whole line, not part of one.
        const std::string written = "\n" + ReadFile(output);
        // Position 0 is the added break, so the line starts at 1 and its length is the next
        // break's position less one: in "\nAB\nC" that break is at 3, which gives the two
        // characters "AB".
        const std::string firstLine = written.substr(1, written.find('\n', 1) - 1);
        for (const auto& [document, text] : documents) {
            int quoted = 0;
            for (auto match = std::sregex_iterator(text.begin(), text.end(), format.line);
                 match != std::sregex_iterator(); ++match, ++quoted) {
                EXPECT_NE(written.find("\n" + match->str() + "\n"), std::string::npos)
                    << document << " quotes " << match->str();
            }
            EXPECT_GT(quoted, 0) << document << " quotes no " << format.name << " line";
            // A header is quoted as the file's first line.
            if (!std::regex_match(firstLine, format.line)) {
                // Reached only when the first line is not itself a price line, so formats without
                // a header need no quote here.
                EXPECT_NE(text.find(firstLine), std::string::npos)
                    << document << " does not quote the " << format.name << " header";
            }
        }
    }
}

// Each program of the table is named in every document: the command line's
// by the name --format takes, the window's by its Save dialog's file type.
TEST_F(Cli, EachDocumentNamesEveryProgramOfTheTable) {
    std::string manPage =
        ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "packaging/marrowick-convert.1");
    for (std::size_t at = manPage.find("\\-"); at != std::string::npos;
         at = manPage.find("\\-", at))
        manPage.erase(at, 1);
    struct Document {
        const char* name;
        std::string text;
        // The two flags say which names a document owes its reader: --format names, file types of
        // the Save dialog, or both, as in the README. The display name is required whatever the
        // flags say.
        bool commandLine;
        bool window;
    };
    const Document documents[] = {
        {"README.md", ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "README.md"), true, true},
        {"packaging/marrowick-convert.1", manPage, true, false},
        {"--help", Run({"--help"}).out, true, false},
        {"ui/help.html", ReadFile(fs::path(MARROWICK_SOURCE_DIR) / "ui/help.html"), false, true},
    };
    for (const marrowick::PriceProgramRow& row : marrowick::kPricePrograms) {
        for (const Document& document : documents) {
            EXPECT_NE(document.text.find(row.displayName), std::string::npos)
                << document.name << " does not name " << row.displayName;
            if (document.commandLine) {
                EXPECT_NE(document.text.find(std::string(row.name)), std::string::npos)
                    << document.name << " does not give --format " << row.name;
            }
            if (document.window) {
                EXPECT_NE(document.text.find(row.saveLabel), std::string::npos)
                    << document.name << " does not give the file type " << row.saveLabel;
            }
        }
    }
}

TEST_F(Cli, TheExampleValueFileHoldsRowsOfTheRealFileAsTheyStand) {
    const std::string example = ReadFile(MARROWICK_EXAMPLE);
    // The added break lets the first row be found like the others, as a whole row with a line end
    // on both sides.
    const std::string real = "\r\n" + ReadFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc");
    // The loop relies on this. Without a final \r\n, find would return npos, npos + 2 would wrap
    // round to 1, and start would jump back: "ab\r\ncd" would go from 4 to 1 to 4 without end.
    ASSERT_TRUE(example.ends_with("\r\n"));
    int rows = 0;
    for (std::size_t start = 0; start < example.size(); ++rows) {
        // Adding 2 keeps the row's own \r\n in it, so the comparison covers the line end, and the
        // next row starts right after.
        const std::size_t end = example.find("\r\n", start) + 2;
        const std::string row = example.substr(start, end - start);
        EXPECT_NE(real.find("\r\n" + row), std::string::npos) << row;
        start = end;
    }
    EXPECT_GE(rows, 4);
}

TEST_F(Cli, UsageErrorsExitWithTwoAndHelpAndVersionWithZero) {
    // Covers no paths, too few, standard input named twice, an option without its value, an
    // unknown option, and an empty name on either side.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"only-one"},
                                               {"-", "-", "c"},
                                               {"--base-unit"},
                                               {"--bogus", "a", "b"},
                                               {MARROWICK_EXAMPLE, ""},
                                               {"", "-"}}) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.size() << " arguments";
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos);
    }
    // Help that was asked for goes to standard output with exit code 0, whereas the usage text
    // after an error goes to standard error.
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--base-unit TEXT"), std::string::npos);
    EXPECT_NE(help.out.find("--format NAME"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the prefix is fixed, so a new version number needs no change here.
    EXPECT_TRUE(version.out.starts_with("marrowick-convert "));
}

}  // namespace
