// Fiscal Data exports: the rows they stand for, their refusals, and that
// recognising them changes nothing for a classic value file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/FiscalDataExport.h"
#include "conversion/JsonExportReader.h"
#include "tests/support/FaultExpectations.h"
#include "tests/support/Files.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ReadRows.h"
#include "tests/support/ValueFileText.h"

namespace marrowick {
namespace {

using nlohmann::ordered_json;
using test::AnyOperation;
using test::ExpectRunEndedAt;
using test::FailEachOperationInTurn;
using test::MemoryFileSource;
using test::MemoryFileSystem;
using test::ReadRows;
using test::ValueRow;

// The folder comes from MARROWICK_TEST_DATA_DIR, a macro the build has to define as a path string.
// Names are joined to it, so they are given relative to that folder.
std::string ReadFixture(const std::string& name) {
    return test::ReadFile(std::filesystem::path(MARROWICK_TEST_DATA_DIR) / name);
}

// The real API answer for value month 2023-05, 114 records.
const ordered_json& Answer() {
    // Parsed on the first call and shared by later ones, so it is handed out const and a test that
    // changes it takes a copy. The ordered type keeps members as the file lists them, and both CSV
    // builders below take their column order from that.
    static const ordered_json answer = ordered_json::parse(ReadFixture("treasury-2023-05.json"));
    return answer;
}

// A failure of nullopt means the run ended normally. The output is kept for failed runs too,
// because several tests check what was written before the failure, and a write count of 0 shows
// that nothing was even attempted.
struct Outcome {
    std::optional<std::string> failure;
    std::string output;
    std::size_t writes = 0;
};

// Runs a whole conversion in memory. Only ConversionFailure becomes part of the result; any other
// exception leaves the function and fails the test. Output and write count are copied after the
// catch, so a run that stopped halfway still shows its partial output.
Outcome Convert(const std::string& input, const std::string& baseUnit = "100") {
    MemoryFileSystem files;
    files.input = input;
    Outcome run;
    try {
        ConvertValueFile("in", "out", baseUnit, files);
    } catch (const ConversionFailure& failure) {
        run.failure = failure.Message();
    }
    run.output = files.output;
    run.writes = files.writes.size();
    return run;
}

// Relies on each line, the last one included, ending in CR LF, as the next start is counted from
// that pair. For "a\r\nb\r\n" the starts are 0 and 3; then start is 6, the size, and the loop
// stops without adding an empty third line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// ---- Building exports ----

std::string Quote(const std::string& cell) {
    std::string quoted = "\"";
    // A quote inside a cell is doubled, as CSV requires: a "b" becomes "a ""b""". Both branches
    // build a std::string so that the conditional has one type.
    for (const char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A string gives its bare text without JSON quotes and null gives an empty cell. Anything else is
// written as JSON would write it, so the number 1978.5 becomes the text 1978.5.
std::string CellText(const ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump();
}

// The website's download: a byte-order mark, the display names, every cell
// quoted, LF line ends.
std::string WebsiteCsv(const ordered_json& answer) {
    // The labels map field names to display names. They drive the header and every record, so the
    // cells stay under their names whatever order a record holds its fields in.
    const ordered_json& labels = answer["meta"]["labels"];
    std::string csv = "\xEF\xBB\xBF";
    std::string header;
    for (const auto& [key, label] : labels.items()) {
        header += (header.empty() ? "" : ",") + Quote(label.get<std::string>());
    }
    csv += header + "\n";
    for (const ordered_json& record : answer["data"]) {
        std::string line;
        for (const auto& [key, label] : labels.items()) {
            // A record without a field ends its line there.
            if (!record.contains(key)) break;
            // An empty line means that no cell has been added yet. That holds even when the first
            // cell is empty, since its quoted form is still two characters long, so no comma is
            // lost. The check before this line also matters because reading an absent key of a
            // const object is not allowed.
            line += (line.empty() ? "" : ",") + Quote(CellText(record[key]));
        }
        csv += line + "\n";
    }
    return csv;
}

// The API's own CSV: field names, bare cells, CR LF. Here with the columns in
// reverse order behind an extra column whose cells need quoting, and no line
// end after the last record.
std::string ApiCsv(const ordered_json& answer) {
    std::vector<std::string> keys;
    // Inserting at the front turns the order of the labels round, so a reader that went by column
    // position instead of by name would fail on this form.
    for (const auto& [key, label] : answer["meta"]["labels"].items())
        keys.insert(keys.begin(), key);
    std::string csv = "note";
    for (const std::string& key : keys) csv += "," + key;
    std::size_t index = 0;
    for (const ordered_json& record : answer["data"]) {
        // The line end is put before each record, which leaves none after the last, and none at
        // all after the header when there are no records. Records 1, 3, 5 and so on get the note
        // with quotes, a comma and a line break inside, so one record spans two lines of text.
        csv += "\r\n" + Quote(index++ % 2 ? "plain" : "a \"quoted\", two-line\r\nnote");
        // The cells are bare and the key is not checked first, so this form suits only records
        // that hold every field and whose texts need no quoting.
        for (const std::string& key : keys) csv += "," + CellText(record[key]);
    }
    return csv;
}

// The inner pair makes this an object with the single member data. The dump is compact, without
// blanks or line ends, and tests that compute byte positions or replace a placeholder count on
// that.
std::string Json(const ordered_json& records) { return ordered_json{{"data", records}}.dump(); }

// The answer's first `count` records.
ordered_json FirstRecords(std::size_t count) {
    // The iterator pair copies the records into a new array, so callers may spoil them without
    // touching the shared answer. The count must not exceed the 114 records there are.
    const ordered_json& data = Answer()["data"];
    return ordered_json(data.begin(), data.begin() + static_cast<long>(count));
}

// ---- Tests ----

TEST(FiscalDataExport, TheRealAnswerGivesTheLinesOfTheClassicRowsItStandsFor) {
    const Outcome json = Convert(ReadFixture("treasury-2023-05.json"));
    ASSERT_EQ(json.failure, std::nullopt);
    const std::vector<std::string> lines = Lines(json.output);
    // Each record stands for one issue year and gives twelve lines, one for each issue month,
    // whether or not the month has a value. The assertion also guards the indexing further down,
    // which would otherwise run past the end.
    ASSERT_EQ(lines.size(), 114u * 12);

    // Records 1, 45, 46 and 114 of the answer, written by hand as the classic
    // file would hold them: cents in six digits, "0.00" as NO PAY, "null" as blanks.
    const std::string blank = "      ";
    const std::string noPay = "NO PAY";
    // The number is the record's place in the answer, counted from 1. The chosen rows cover the
    // first and last records, all three series codes used here, amounts, NO PAY, and blanks both
    // before and after the amounts.
    const std::pair<std::size_t, std::string> records[] = {
        {1, ValueRow("E2023051980", {"011062", "011062", "011062", "011062", "011175", "011175",
                                     blank, blank, blank, blank, blank, blank})},
        {45, ValueRow("N2023052023", {noPay, noPay, noPay, noPay, noPay, blank, blank, blank, blank,
                                      blank, blank, blank})},
        {46, ValueRow("N2023052022", {"001252", "001252", "001252", "001251", "001251", noPay,
                                      noPay, noPay, noPay, noPay, noPay, noPay})},
        {114, ValueRow("I2023051998", {blank, blank, blank, blank, blank, blank, blank, blank,
                                       "010465", "010380", "010336", "010253"})},
    };
    for (const auto& [number, row] : records) {
        SCOPED_TRACE("record " + std::to_string(number));
        const Outcome classic = Convert(row);
        ASSERT_EQ(classic.failure, std::nullopt);
        const std::vector<std::string> expected = Lines(classic.output);
        ASSERT_EQ(expected.size(), 12u);
        // Record n begins at line (n - 1) * 12, so record 45 is compared from index 528. The form
        // of equal used here takes its length from the expected lines alone, which the two size
        // assertions make safe to index.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               lines.begin() + static_cast<long>((number - 1) * 12)));
    }
    EXPECT_EQ(lines[0], "198001E, 4.424800, 05/2023");
    EXPECT_EQ(lines[45 * 12], "202201EE, 0.500800, 05/2023");
    EXPECT_EQ(lines[113 * 12 + 11], "199812I, 4.101200, 05/2023");
}

TEST(FiscalDataExport, BothCsvFormsGiveTheSameBytesAsTheJsonAnswer) {
    const Outcome json = Convert(ReadFixture("treasury-2023-05.json"), "25");
    ASSERT_EQ(json.failure, std::nullopt);
    // Without this check, two runs that both wrote nothing would count as equal below. The base
    // unit of 25 differs from the helper's default, so the forms are compared under another
    // setting as well.
    ASSERT_EQ(Lines(json.output).size(), 114u * 12);
    for (const auto& [name, csv] :
         {std::pair{"website", WebsiteCsv(Answer())}, std::pair{"api", ApiCsv(Answer())}}) {
        SCOPED_TRACE(name);
        const Outcome run = Convert(csv, "25");
        EXPECT_EQ(run.failure, std::nullopt);
        EXPECT_TRUE(run.output == json.output);  // not printed: 80 KB
    }
}

// A header names its columns in any case and with blanks around the names,
// as spreadsheets and other tools write them.
TEST(FiscalDataExport, HeaderNamesAreMatchedWithoutRegardToCaseOrBlanks) {
    const Outcome json = Convert(ReadFixture("treasury-2023-05.json"));
    ASSERT_EQ(json.failure, std::nullopt);
    const std::string website = WebsiteCsv(Answer());
    const std::string api = ApiCsv(Answer());
    // The header line, changed by `rename`, above the same records.
    const auto withHeader = [](const std::string& csv, const auto& rename) {
        // Searching for either character finds the LF of the website form and the CR of the API
        // form. The rest is taken from that position on, so the original line end and all records
        // stay as they were.
        const std::size_t end = csv.find_first_of("\r\n");
        return rename(csv.substr(0, end)) + csv.substr(end);
    };
    const auto upper = [](std::string header) {
        // Only ASCII letters are shifted, by the 32 that separates the two cases. The bytes of the
        // byte-order mark at the start of the website header fall outside the range and pass
        // through unchanged.
        for (char& c : header) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        return header;
    };
    const auto lower = [](std::string header) {
        for (char& c : header) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return header;
    };
    const auto padded = [](const std::string& header) {
        std::string text;
        // Each comma gets a blank before it and a tab and a blank after it, so "a,b" becomes " a
        // ,\t b\t" with the outer padding. It is used on the API form, which has no byte-order
        // mark that a leading blank would push away from the start.
        for (const char c : header) text += c == ',' ? std::string(" ,\t ") : std::string(1, c);
        return " " + text + "\t";
    };
    const std::pair<const char*, std::string> cases[] = {
        {"WebsiteUpperCase", withHeader(website, upper)},
        {"WebsiteLowerCase", withHeader(website, lower)},
        {"ApiUpperCase", withHeader(api, upper)},
        {"ApiBlanksAndTabsAround", withHeader(api, padded)},
    };
    for (const auto& [name, csv] : cases) {
        SCOPED_TRACE(name);
        const Outcome run = Convert(csv);
        EXPECT_EQ(run.failure, std::nullopt);
        EXPECT_TRUE(run.output == json.output);  // not printed: 80 KB
    }
}

// The change is made to the JSON record before either form is rendered, so one kind of edit serves
// both. Only the expected message differs: JSON faults name the field, CSV faults the display name
// from the header.
struct BadCase {
    const char* name;
    bool csv;
    std::function<void(ordered_json& record)> spoil;  // applied to record 3
    std::string message;
};

TEST(FiscalDataExport, TheFirstBadRecordEndsTheRunAfterTheRowsBeforeIt) {
    const auto set = [](const char* key, ordered_json value) {
        // The key and value are captured by copy because the returned function outlives this call.
        return [key, value](ordered_json& record) { record[key] = value; };
    };
    const auto drop = [](const char* key) {
        // In JSON the field is simply absent. In the website CSV the line ends at that column,
        // which is how a short line is made.
        return [key](ordered_json& record) { record.erase(key); };
    };
    // Quoted values are cut when longer than 40 characters: 60 letters x appear as 37 and three
    // dots, while a number of exactly 40 digits appears whole. The amount of 10000.00 is refused
    // because it is 1000000 cents, seven digits where a classic row has six. In the first overlong
    // amount, 61 zeros and 12345 make 66 characters, whose first 64 would read as 123.
    const BadCase cases[] = {
        {"NegativeAmount", false, set("issue_jan_amt", "-1.00"),
         "'-1.00' is not a valid issue_jan_amt in record 3"},
        {"ThreeDecimals", false, set("issue_mar_amt", "1.234"),
         "'1.234' is not a valid issue_mar_amt in record 3"},
        {"AmountBeyondSixDigits", false, set("issue_dec_amt", "10000.00"),
         "'10000.00' is not a valid issue_dec_amt in record 3"},
        {"AmountWithoutDigitsAfterThePoint", false, set("issue_jun_amt", "12."),
         "'12.' is not a valid issue_jun_amt in record 3"},
        {"TwoDigitYear", false, set("redemption_year", "23"),
         "'23' is not a valid redemption_year in record 3"},
        {"MonthZero", false, set("redemption_month", "0"),
         "'0' is not a valid redemption_month in record 3"},
        {"MonthThirteen", false, set("redemption_month", "13"),
         "'13' is not a valid redemption_month in record 3"},
        {"TwoLetterSeries", false, set("series_cd", "EE"),
         "'EE' is not a valid series_cd in record 3"},
        // The data set's codes are E, I, N and S; a price program reads no other.
        {"LowerCaseSeries", false, set("series_cd", "e"),
         "'e' is not a valid series_cd in record 3"},
        {"DigitSeries", true, set("series_cd", "5"), "'5' is not a valid Series Code in record 3"},
        // Checked whole, not as the part of it that is kept: its first 64
        // bytes would read as another amount.
        {"OverlongAmount", false, set("issue_jan_amt", std::string(61, '0') + "12345"),
         "'" + std::string(37, '0') + "...' is not a valid issue_jan_amt in record 3"},
        {"CsvOverlongAmount", true, set("issue_jan_amt", std::string(70, '0') + "1.00"),
         "'" + std::string(37, '0') + "...' is not a valid Issue Jan Amount in record 3"},
        {"NumberForAYear", false, set("issue_year", 1978.5),
         "'1978.5' is not a valid issue_year in record 3"},
        {"LongTextCutInTheMessage", false, set("issue_year", std::string(60, 'x')),
         "'" + std::string(37, 'x') + "...' is not a valid issue_year in record 3"},
        {"MissingField", false, drop("issue_year"), "Record 3 has no issue_year"},
        {"NullYear", false, set("redemption_year", nullptr), "Record 3 has no redemption_year"},
        {"MissingAmount", false, drop("issue_jul_amt"), "Record 3 has no issue_jul_amt"},
        {"NotAnObject", false, [](ordered_json& record) { record = 7; },
         "Record 3 has no series_cd"},
        {"CsvNamesTheDisplayName", true, set("issue_jan_amt", "-1.00"),
         "'-1.00' is not a valid Issue Jan Amount in record 3"},
        {"CsvEmptyCell", true, set("issue_year", ""), "Record 3 has no Issue Year"},
        {"CsvShortLine", true, drop("issue_dec_amt"), "Record 3 has no Issue Dec Amount"},
        // A number is quoted as written, not as a double would print it.
        {"FortyDigitAmount", false, set("issue_jan_amt", "@FORTY@"),
         "'" + std::string(40, '1') + "' is not a valid issue_jan_amt in record 3"},
        {"ArrayForAnAmount", false, set("issue_jan_amt", ordered_json::array({1, 2})),
         "'[...]' is not a valid issue_jan_amt in record 3"},
        // Record 3 holds what record 1 does: a page of a download kept twice.
        {"RepeatsAnEarlierRecord", false, set("issue_year", "1980"),
         "Record 3 repeats record 1: both hold series E issued in 1980 for 2023-05; "
         "download it again"},
        {"CsvRepeatsAnEarlierRecord", true, set("issue_year", "1980"),
         "Record 3 repeats record 1: both hold series E issued in 1980 for 2023-05; "
         "download it again"},
        // The reader stops inside it: records of the data set are a few
        // hundred bytes.
        {"CsvRecordPastAMebibyte", true,
         set("issue_jan_amt", std::string(std::size_t{1} << 20, '1')),
         "This CSV file holds a record of more than 1 MiB or 1024 columns, which the Savings "
         "Bonds Value Files data set never does; download that data set as JSON or CSV from "
         "fiscaldata.treasury.gov"},
    };
    const auto render = [](const ordered_json& records, bool csv) {
        if (!csv) {
            std::string text = Json(records);
            // A number of 40 digits would turn into a double if the JSON object held it, so a
            // placeholder string is replaced in the finished text. The 9 characters replaced
            // include its two quotes, which leaves a bare number.
            if (const std::size_t at = text.find("\"@FORTY@\""); at != std::string::npos) {
                text.replace(at, 9, std::string(40, '1'));
            }
            return text;
        }
        // A copy of the full answer supplies the labels for the header; only its records are
        // exchanged.
        ordered_json answer = Answer();
        answer["data"] = records;
        return WebsiteCsv(answer);
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two good records converted alone give the 24 lines that the spoiled run has to leave
        // behind, in the same form as the case itself.
        const Outcome before = Convert(render(FirstRecords(2), c.csv));
        ASSERT_EQ(Lines(before.output).size(), 24u);
        // The fourth record is good and follows the bad one. Since the output must equal that of
        // two records, the run may neither write part of record 3 nor go on to record 4.
        ordered_json records = FirstRecords(4);
        c.spoil(records[2]);
        const Outcome run = Convert(render(records, c.csv));
        EXPECT_EQ(run.failure, c.message);
        EXPECT_EQ(run.output, before.output);
    }
}

TEST(FiscalDataExport, OnePageOfALargerResultIsRefusedBeforeAnyLine) {
    struct Case {
        const char* name;
        ordered_json meta;
        ordered_json links;
        std::string message;
    };
    // The total count gives the exact message when it is present. Without it, a link to a next
    // page is enough to refuse the file, but then only the size of this page can be told.
    const Case cases[] = {
        {"TotalCountLarger",
         {{"count", 2}, {"total-count", 114}},
         {{"next", nullptr}},
         "This file holds 2 of 114 records; download the whole data set"},
        {"NextPageLinked",
         {{"count", 2}},
         {{"next", "&page%5Bnumber%5D=2&page%5Bsize%5D=2"}},
         "This file holds one page of 2 records; download the whole data set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The member order is kept in the text, so the page details stand after the records.
        // Expecting no write therefore means that good records must not be written out before the
        // end of the file has been read.
        const ordered_json answer{{"data", FirstRecords(2)}, {"meta", c.meta}, {"links", c.links}};
        const Outcome run = Convert(answer.dump());
        EXPECT_EQ(run.failure, c.message);
        EXPECT_EQ(run.writes, 0u);
    }
    // The complete answer says so in the same members and converts.
    const ordered_json whole{{"data", FirstRecords(2)},
                             {"meta", {{"count", 2}, {"total-count", 2}}},
                             {"links", {{"next", nullptr}}}};
    EXPECT_EQ(Lines(Convert(whole.dump()).output).size(), 24u);
}

TEST(FiscalDataExport, AClassicFileThatLooksLikeAnExportStaysClassic) {
    const std::vector<std::string> values(12, "  1234");
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> failure;
        std::string firstLine;
    };
    // The first row begins with a quote, as a quoted header would, yet converts with the quote as
    // its series letter. The second is read by position: its first 11 bytes fill the place of
    // series, month and year, and the next six, ;"issu, are taken as the first amount. The same
    // header with commas is refused as a foreign CSV file in the next test.
    const Case cases[] = {
        {"QuoteSeries", ValueRow("\"2004061999", values), {}, "199901\", 0.493600, 06/2004"},
        {"SemicolonHeaderMissingColumns", "\"series_cd\";\"issue_year\"\r\n",
         "';\"issu' is not a valid integer value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Convert(c.input);
        EXPECT_EQ(run.failure, c.failure);
        const std::vector<std::string> lines = Lines(run.output);
        // An empty first line in the table stands for a run that writes nothing; otherwise one row
        // gives its twelve lines.
        EXPECT_EQ(lines.size(), c.firstLine.empty() ? 0u : 12u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], c.firstLine);
        }
    }
}

// What begins as JSON is never a value file, and a header that names the
// columns is an export's: either one that cannot be converted is named for
// what it is, and no line is written.
TEST(FiscalDataExport, ADamagedOrForeignDownloadIsNamedWithoutAnyLine) {
    const std::string answer = ReadFixture("treasury-2023-05.json");
    const std::string twoRecords = Json(FirstRecords(2));
    // The counts are set to 0 along with the records. Left at those of the full answer, they would
    // describe one page of a larger result, a different refusal from the one wanted here.
    ordered_json none = Answer();
    none["data"] = ordered_json::array();
    none["meta"]["count"] = 0;
    none["meta"]["total-count"] = 0;
    ordered_json two = Answer();
    two["data"] = FirstRecords(2);
    const auto separatedBy = [&](char separator) {
        std::string csv = WebsiteCsv(two);
        std::replace(csv.begin(), csv.end(), ',', separator);
        return csv;
    };
    const auto separatorMessage = [](const std::string& separators) {
        return "This CSV file separates its columns with " + separators +
               " instead of commas; download it again as CSV";
    };
    const std::string notAnExport =
        "This JSON file is not the Savings Bonds Value Files data set; download that data set "
        "as JSON or CSV from fiscaldata.treasury.gov";
    const std::string notACsvExport =
        "This CSV file is not the Savings Bonds Value Files data set; download that data set "
        "as JSON or CSV from fiscaldata.treasury.gov";
    const std::string markup =
        "This file is XML or a web page, not the Savings Bonds Value Files data set; download "
        "that data set as JSON or CSV from fiscaldata.treasury.gov";
    const std::string tooDeep =
        "This JSON file nests its values deeper than the Savings Bonds Value Files data set "
        "does; download that data set as JSON or CSV from fiscaldata.treasury.gov";
    const std::string tooLong =
        "This JSON file holds a value of more than 1 MiB, which the Savings Bonds Value Files "
        "data set never does; download that data set as JSON or CSV from fiscaldata.treasury.gov";
    const std::string withoutValues =
        "This JSON file runs for more than 1 MiB without a value, which the Savings Bonds Value "
        "Files data set never does; download that data set as JSON or CSV from "
        "fiscaldata.treasury.gov";
    // Two records, then `filler` as a member of meta.
    const auto withMeta = [&](const std::string& filler) {
        ordered_json page{{"data", FirstRecords(2)}};
        page["meta"]["spare"] = "@FILLER@";
        std::string text = page.dump();
        // The 10 characters replaced are the placeholder and its quotes, so the filler goes in as
        // raw JSON. Because meta is added after data, the two good records have already been read
        // when the filler is met.
        text.replace(text.find("\"@FILLER@\""), 10, filler);
        return text;
    };
    // The text is 3 + 400000 * 3 + 1 = 1200004 bytes long, past the 1048576 of a mebibyte, and
    // holds brackets and commas but no number, string or other plain value.
    std::string emptyArrays = "[[]";
    for (int i = 0; i < 400000; ++i) emptyArrays += ",[]";
    emptyArrays += "]";
    // Record 3's first amount nested `depth` arrays deep.
    const auto nested = [&](std::size_t depth) {
        ordered_json records = FirstRecords(4);
        records[2]["issue_jan_amt"] = "@DEEP@";
        std::string text = Json(records);
        // Opening and closing brackets match, so the text is valid JSON and only its depth can be
        // refused. Unlike an ordinary bad amount in record 3, this must stop the run before the
        // two good records are written.
        text.replace(text.find("\"@DEEP@\""), 8, std::string(depth, '[') + std::string(depth, ']'));
        return text;
    };
    const std::string noValues = "This file holds no savings bond values";
    struct Case {
        const char* name;
        std::string input;
        std::string message;
    };
    // Byte positions count from 1 and include everything in the file. A text cut after 4096 bytes
    // ends at byte 4097, and 3 bytes of mark, 2 of line end and 100 of JSON give 106. In the row
    // that begins with a brace, the number in place of a member name fills bytes 2 to 11, and the
    // position is that of its last digit.
    const Case cases[] = {
        {"CutOff", answer.substr(0, 4096),
         "This JSON file is cut off at byte 4097; download it again"},
        {"CutOffAfterMarkAndBlanks", "\xEF\xBB\xBF\r\n" + answer.substr(0, 100),
         "This JSON file is cut off at byte 106; download it again"},
        {"ErrorPageAfterTheEnd", twoRecords + "<html>",
         "This JSON file is damaged at byte " + std::to_string(twoRecords.size() + 1) +
             "; download it again"},
        {"BraceSeries", ValueRow("{2004061999", std::vector<std::string>(12, "  1234")),
         "This JSON file is damaged at byte 11; download it again"},
        {"ArrayOfRecords", FirstRecords(2).dump(), notAnExport},
        {"ObjectWithoutData", R"({"rows":[]})", notAnExport},
        {"DataNotAnArray", R"({"data":{}})", notAnExport},
        {"NumberBeyondADouble", R"({"data":[1E999999]})", notAnExport},
        {"NestedOneHundredThousandDeep", nested(100000), tooDeep},
        {"NestedTwentyThousandDeep", nested(20000), tooDeep},
        {"ValueLongerThanAMebibyte",
         R"({"data":[{"issue_jan_amt":")" + std::string(std::size_t{1} << 21, '1') + R"("}]})",
         tooLong},
        // The parser keeps what it read since its last value: megabytes of
        // brackets without one are no export's.
        {"EmptyArraysPastAMebibyte", withMeta(emptyArrays), withoutValues},
        {"AnotherDataSetsJson",
         R"({"data":[{"record_date":"2023-05-31","security_desc":"Treasury Bills",)"
         R"("avg_interest_rate_amt":"5.1"}],"meta":{"count":1,"total-count":1}})",
         notAnExport},
        {"XmlDownload",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><data><redemp_period>2023-05"
         "</redemp_period></data></root>\n",
         markup},
        {"WebPageAfterBlanks", "\r\n  <!DOCTYPE html><html><body>Not found</body></html>", markup},
        {"AnotherDataSetsCsv",
         "record_date,security_desc,avg_interest_rate_amt\n2023-05-31,Treasury Bills,5.1\n",
         notACsvExport},
        {"HeaderMissingColumns", "\"series_cd\",\"issue_year\"\r\n", notACsvExport},
        {"HeaderPastEightKiB",
         [&] {
             // A thousand columns of notes before the data set's own.
             std::string header;
             // The notes take 9 to 11 bytes each, 10890 in all, so the first line is past 8192
             // bytes before the first real column name.
             for (int k = 0; k < 1000; ++k) header += "\"note " + std::to_string(k) + "\",";
             // The first three bytes are the byte-order mark, which would otherwise end up in the
             // middle of the line.
             return header + WebsiteCsv(two).substr(3);
         }(),
         "This CSV file's first line is longer than 8 KiB, which the header of the Savings Bonds "
         "Value Files data set never is; download that data set as JSON or CSV from "
         "fiscaldata.treasury.gov"},
        {"Semicolons", separatedBy(';'), separatorMessage("semicolons")},
        {"Tabs", separatedBy('\t'), separatorMessage("tabs")},
        {"VerticalBars", separatedBy('|'), separatorMessage("vertical bars")},
        {"JsonWithoutRecords", none.dump(), noValues},
        {"WebsiteCsvHeaderOnly", WebsiteCsv(none), noValues},
        {"ApiCsvHeaderWithoutLineEnd", ApiCsv(none), noValues},
        {"CsvHeaderAndBlankLines", WebsiteCsv(none) + "\n\r\n", noValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Convert(c.input);
        EXPECT_EQ(run.failure, c.message);
        EXPECT_EQ(run.writes, 0u);
    }
}

// A text of exactly the bound is read whole, whatever pieces it comes in; a
// byte more is too large.
TEST(FiscalDataExport, AJsonTextOfExactlyItsBoundIsReadWhole) {
    const std::string text = Json(FirstRecords(2));
    // Seven bytes make the text arrive in many pieces, the second limit lets one read take all of
    // it, and the third allows a read to ask for more than is left.
    for (const std::size_t readLimit : {std::size_t{7}, text.size(), text.size() + 10}) {
        SCOPED_TRACE(readLimit);
        const auto read = [&](std::size_t bound) {
            // Reading uses up a source, so each attempt gets a new one over the same text.
            MemoryFileSource source({.bytes = text, .readLimit = readLimit});
            std::size_t records = 0;
            ReadJsonExport(source, bound, [&](const ExportCells&) { ++records; });
            return records;
        };
        EXPECT_EQ(read(text.size()), 2u);
        try {
            read(text.size() - 1);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "a text past its bound was read";
        } catch (const JsonExportProblem& problem) {
            EXPECT_EQ(problem.kind, JsonExportProblem::Kind::TooLarge);
        }
    }
}

// Megabytes of other members are read past as long as values keep coming.
TEST(FiscalDataExport, AHugeButFlatMetaConvertsAsWithoutIt) {
    ordered_json page{{"data", FirstRecords(2)}};
    const Outcome plain = Convert(page.dump());
    ordered_json spare = ordered_json::array();
    // Each element holds a number, in contrast to the empty arrays refused above. With about 1.6
    // million bytes it is even longer than that text, so the limit must apply to a stretch without
    // values and not to the member as a whole.
    for (int i = 0; i < 400000; ++i) spare.push_back(ordered_json::array({0}));
    page["meta"]["spare"] = std::move(spare);
    const Outcome large = Convert(page.dump());
    ASSERT_FALSE(plain.failure);
    // The message is evaluated only when the expectation fails, so the optional is not
    // dereferenced while it is empty.
    EXPECT_FALSE(large.failure) << *large.failure;
    EXPECT_EQ(large.output, plain.output);
    EXPECT_EQ(Lines(plain.output).size(), 24u);
}

// Recognition reads ahead, but a value file's reader still gets every byte
// and every failed read at the same place, and the file sees the same reads,
// whether the host hands out whole blocks or pipe-sized pieces.
TEST(FiscalDataExport, AValueFileReadsAsThoughNothingHadLookedAhead) {
    const std::string row = ValueRow("N2004061999", std::vector<std::string>(12, "  1234"));
    // The 83 bytes are a row without its line end: 11 for series, month and year and 12 times 6
    // for the amounts. With them come a row ended by LF alone, one with 300 bytes too many, an
    // empty file, one too short for a row, and the byte 0x1A at the start and between rows.
    const std::string inputs[] = {
        "",
        "\x1a" + row,
        row + row + row,
        row + "\x1a" + row,
        row.substr(0, 83) + "\n" + row,
        row.substr(0, 83) + std::string(300, 'x') + "\r\n" + row,
        "abc",
    };
    for (const std::string& input : inputs) {
        // The largest limit hands over each input at once, while 10 bytes is less than a row, so a
        // row has to be put together from several reads.
        for (const std::size_t readLimit :
             {std::size_t{1} << 20, std::size_t{128}, std::size_t{10}}) {
            SCOPED_TRACE(input.substr(0, 20) + " in pieces of " + std::to_string(readLimit));
            // Returns the rows together with the log of file operations, so that a difference in
            // either shows. Each call opens a fresh source, and the flag alone decides whether
            // recognition stands between the file and the row reader.
            const auto read = [&](std::optional<MemoryFileSystem::Fault> fault, bool recognise) {
                MemoryFileSource file({.bytes = input, .readLimit = readLimit, .fault = fault});
                std::vector<std::string> text;
                if (recognise) {
                    // What cannot begin a row hears of a failed read at once.
                    try {
                        text = ReadRows(*RecognizeValueFile(file));
                    } catch (const FileIoError& failure) {
                        text = {failure.Message()};
                    }
                } else {
                    text = ReadRows(file);
                }
                return std::pair{text, file.files.log};
            };
            // The plain read without a fault is the standard for the recognised one, and the
            // length of its log sets how many operations are made to fail.
            const auto clean = read(std::nullopt, false);
            EXPECT_EQ(read(std::nullopt, true), clean);
            for (std::size_t failing = 1; failing < clean.second.size(); ++failing) {
                // Each fault carries its own number, 1001 for the first operation and 1002 for the
                // second, which keeps faults at different places distinct.
                const MemoryFileSystem::Fault fault{failing, 1000 + static_cast<int>(failing)};
                EXPECT_EQ(read(fault, true), read(fault, false)) << "operation " << failing;
            }
        }
    }
}

// Every operation of an export run made to fail in turn, reading in small
// pieces: the run reports that failure, does nothing after it but release
// its files, and leaves exactly the bytes the host had accepted before it.
TEST(FiscalDataExport, EveryFailingOperationEndsTheRunWhereItHappened) {
    ordered_json answer = Answer();
    answer["data"] = FirstRecords(3);
    for (const auto& [name, input] :
         {std::pair{"json", Json(FirstRecords(3))}, std::pair{"csv", WebsiteCsv(answer)}}) {
        SCOPED_TRACE(name);
        MemoryFileSystem clean;
        clean.input = input;
        // Pieces of 100 bytes turn the input into many reads, which gives many more places where a
        // run can be made to fail.
        clean.readLimit = 100;
        ConvertValueFile("in", "out", "100", clean);
        ASSERT_EQ(Lines(clean.output).size(), 36u);

        // The clean run shows which operations there are and what each had written by then. The
        // conversion is called directly, since the helper that builds an Outcome makes its own
        // file system and would hide the operations this check needs.
        FailEachOperationInTurn(
            clean, AnyOperation,
            [](MemoryFileSystem& files) { ConvertValueFile("in", "out", "100", files); },
            [&](const MemoryFileSystem& files, std::size_t failing) {
                ExpectRunEndedAt(clean, files, failing);
            });
    }
}

}  // namespace
}  // namespace marrowick
