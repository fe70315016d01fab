// The bonds file: the shapes an inventory comes in, and every mistake named
// by its line and column.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bonds/BondsFile.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick {
namespace {

using test::MemoryFileSource;

// The bonds of `text`, or the message of its failure.
struct Read {
    // Stays empty when the read fails: the exception leaves ReadText's assignment undone, so a
    // failed read has no bonds to compare.
    std::vector<Bond> bonds;
    // Empty when the read succeeded. An empty optional never equals a string, so a case that
    // expects a message also fails when its text is accepted.
    std::optional<std::string> failure;
};

// Turns the thrown failure into a value the tests can compare. Another kind of exception passes
// through and gtest reports it as a failure of the running test.
Read ReadText(const std::string& text, std::size_t readLimit = 7) {
    // The named initializers have to follow the order in which the fields are declared, so a new
    // one goes in its declared place.
    MemoryFileSource source({.bytes = text, .readLimit = readLimit});
    Read read;
    try {
        read.bonds = ReadBonds(source);
    } catch (const ConversionFailure& failure) {
        read.failure = failure.Message();
    }
    return read;
}

// "EE 100.00 paper 1999-01 'C1'": a bond as the tests compare it.
std::string Shown(const Bond& bond) {
    // The leading std::string makes the rest a string concatenation. The amount is in cents, so
    // $75.25 shows as 7525. The quotes around the serial number make an empty one visible as ''.
    // The ternary needs its parentheses, since + binds tighter than ?:, and a bond without a
    // redemption month gets no suffix at all.
    return std::string(SeriesName(bond.series)) + " " + std::to_string(bond.denominationCents) +
           " " + FormName(bond.form) + " " + bond.issue.Text() + " '" + bond.serialNumber +
           "' line " + std::to_string(bond.line) +
           (bond.redeemed ? " redeemed " + bond.redeemed->Text() : "");
}

// ASCII and Latin-1 text as UTF-16, little-endian, after its byte-order mark.
std::string Utf16(std::u16string_view text) {
    // The mark is U+FEFF with its low byte first, matching the byte order written below.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        // Low byte before high: 'S' becomes 53 00 and U+00E9 becomes E9 00. Appending single
        // characters keeps the zero bytes, where a C string would end at the first.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(BondsFile, ReadsTheShapesAnInventoryComesIn) {
    // One inventory and the bonds it must give, in file order, each in the form Shown writes.
    struct Case {
        const char* name;
        // A std::string and not a char pointer, because the UTF-16 text holds zero bytes.
        std::string text;
        std::vector<std::string> bonds;
    };
    const Case cases[] = {
        {"TheRetiredProgramsColumns",
         "Series,Denomination,Serial Number,Issue Date\r\nEE,100,C123456789EE,01/1999\r\n"
         "I,1000,Q987654321I,11/2000\r\n",
         {"EE 10000 paper 1999-01 'C123456789EE' line 2",
          "I 100000 paper 2000-11 'Q987654321I' line 3"}},
        {"AnyOrderCaseAndBlanksOtherColumnsIgnored",
         "\xEF\xBB\xBF Issue date ,note, FORM , series,denomination\n"
         "2021-03,x, Electronic ,ee, 75.25 \n\n,,,,\n1980-06,y,,e,10\n",
         {"EE 7525 electronic 2021-03 '' line 2", "E 1000 paper 1980-06 '' line 5"}},
        {"QuotedFieldsAndASerialNumberWithAComma",
         "Series,Denomination,Issue Date,Serial Number\n\"EE\",\"$1,000\",\"1/2001\","
         "\"C1, \"\"kept\"\"\"\nSN,$25.00,3/1968,\n",
         {"EE 100000 paper 2001-01 'C1, \"kept\"' line 2", "S 2500 paper 1968-03 '' line 3"}},
        {"TheSameBondTwice",
         "Series,Denomination,Issue Date\nI,50,2011-12\nI,50,2011-12\n",
         {"I 5000 paper 2011-12 '' line 2", "I 5000 paper 2011-12 '' line 3"}},
        // As spreadsheets save them: dates, semicolons with decimal commas,
        // tabs, Windows' code page and UTF-16.
        {"SpreadsheetDates",
         "Series,Denomination,Issue Date\n"
         "EE,50,6/1/2003\nEE,50,06/01/2003\nEE,50,2003-06-01\nEE,50,Jun-03\nEE,50,Jun 2003\n"
         "EE,50,June 2003\nE,25,01/62\n",
         {"EE 5000 paper 2003-06 '' line 2", "EE 5000 paper 2003-06 '' line 3",
          "EE 5000 paper 2003-06 '' line 4", "EE 5000 paper 2003-06 '' line 5",
          "EE 5000 paper 2003-06 '' line 6", "EE 5000 paper 2003-06 '' line 7",
          "E 2500 paper 1962-01 '' line 8"}},
        {"SemicolonsWithADecimalComma",
         "Series;Denomination;Issue Date;Form;Notes\r\nI;1.234,56;05/2020;electronic;a, b\r\n"
         "EE;\"1.000\";01/1999;;\r\n",
         {"I 123456 electronic 2020-05 '' line 2", "EE 100000 paper 1999-01 '' line 3"}},
        {"Tabs",
         "Series\tDenomination\tIssue Date\tSerial Number\nEE\t100\t01/1999\tC1, 2\n",
         {"EE 10000 paper 1999-01 'C1, 2' line 2"}},
        {"Windows1252InAPassedOverColumn",
         "Series,Denomination,Issue Date,Owner,Serial Number\nEE,100,01/1999,Ren\xe9"
         "e,\x80"
         "1\n",
         {"EE 10000 paper 1999-01 '\xE2\x82\xAC"
          "1' line 2"}},
        {"Utf16WithItsByteOrderMark",
         Utf16(u"Series,Denomination,Issue Date,Owner\nEE,100,01/1999,Ren\u00e9e\n"),
         {"EE 10000 paper 1999-01 '' line 2"}},
        {"ARedeemedColumn",
         "Series,Denomination,Issue Date,Redeemed\nEE,100,01/1999,6/15/2021\nI,50,2001-01,\n",
         {"EE 10000 paper 1999-01 '' line 2 redeemed 2021-06", "I 5000 paper 2001-01 '' line 3"}},
        // Exactly 4 KiB is within the bound its message names.
        {"ALineOfExactly4KiB",
         "Series,Denomination,Issue Date,Serial Number\nEE,100,01/1999," +
             std::string(4096 - 15, 'x') + "\n",
         {"EE 10000 paper 1999-01 '" + std::string(4096 - 15, 'x') + "' line 2"}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to the failures reported in this pass of the loop.
        SCOPED_TRACE(c.name);
        const Read read = ReadText(c.text);
        // Leaves the whole test on the first refused inventory, so later cases do not run. The
        // comparison prints the message that was not expected.
        ASSERT_EQ(read.failure, std::nullopt);
        std::vector<std::string> shown;
        for (const Bond& bond : read.bonds) shown.push_back(Shown(bond));
        // Comparing whole lists checks the number and the order of the bonds as well as their
        // contents.
        EXPECT_EQ(shown, c.bonds);
    }
}

// Each mistake is named by its line and its column, as the file names it.
TEST(BondsFile, NamesTheLineAndTheFieldOfEachMistake) {
    // Five columns, so a complete row has four commas: "EE,100,01/1999,," leaves Serial Number and
    // Form empty. The rows with three and six fields further down depend on this count.
    const std::string header = "Series,Denomination,Issue Date,Serial Number,Form\n";
    // Taken from Period, so the expected messages follow its wording. The std::string lets it be
    // appended to a literal.
    const std::string kForms(Period::kWrittenForms);
    const auto line2 = [&](const std::string& row) { return header + row + "\n"; };
    // Many cases sit just past a limit. 12/1979 is one month before the first EE bonds, 24.99 is
    // one cent under 25.00, and 15 + (4096 - 15) + 1 bytes make a line of 4097. 1.000 is refused
    // here, between commas, though the semicolon file above reads it as a thousand. Messages about
    // future months ask Period::Current(), as that limit moves with the clock. Texts with zero
    // bytes are given an explicit length, or they would end at the first zero. The six-byte one
    // holds 'S' and then D800, half of a surrogate pair.
    const std::pair<std::string, std::string> cases[] = {
        {line2("EF,100,01/1999,,"),
         "Line 2 of the bonds file: 'EF' in Series is not a series: E, EE, I or S"},
        {line2("EE,110,01/1999,,"),
         "Line 2 of the bonds file: '110' in Denomination is not the face value of a paper EE "
         "bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("EE,10,01/1999,,"),
         "Line 2 of the bonds file: '10' in Denomination is not the face value of a paper EE "
         "bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("E,15,01/1960,,"),
         "Line 2 of the bonds file: '15' in Denomination is not the face value of a paper E "
         "bond: whole dollars, a multiple of 25 (or 10) up to 10000"},
        {line2("EE,100.50,01/1999,,"),
         "Line 2 of the bonds file: '100.50' in Denomination is not the face value of a paper "
         "EE bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("EE,20000,01/1999,,"),
         "Line 2 of the bonds file: '20000' in Denomination is not the face value of a paper "
         "EE bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("S,200,01/1968,,"),
         "Line 2 of the bonds file: '200' in Denomination is not the face value of a paper S "
         "bond: whole dollars, a multiple of 25 up to 100"},
        {line2("I,24.99,01/2010,,electronic"),
         "Line 2 of the bonds file: '24.99' in Denomination is not the amount paid for an "
         "electronic I bond: dollars and cents from 25.00 to 100000.00"},
        {line2("I,25.999,01/2010,,electronic"),
         "Line 2 of the bonds file: '25.999' in Denomination is not the amount paid for an "
         "electronic I bond: dollars and cents from 25.00 to 100000.00"},
        {line2("EE,1.000,01/1999,,"),
         "Line 2 of the bonds file: '1.000' in Denomination is not the face value of a paper "
         "EE bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("EE,\"1,00\",01/1999,,"),
         "Line 2 of the bonds file: '1,00' in Denomination is not the face value of a paper "
         "EE bond: whole dollars, a multiple of 25 up to 10000"},
        {line2("EE,100,13/1999,,"),
         "Line 2 of the bonds file: '13/1999' in Issue Date is not a month: " + kForms},
        {line2("EE,100,1999-1,,"),
         "Line 2 of the bonds file: '1999-1' in Issue Date is not a month: " + kForms},
        {line2("EE,100,01.06.2003,,"),
         "Line 2 of the bonds file: '01.06.2003' in Issue Date is not a month: " + kForms},
        {line2("EE,100,12/2099,,"),
         "Line 2 of the bonds file: '12/2099' in Issue Date is after this month, " +
             Period::Current().SlashText()},
        {line2("EE,100,9970-01,,"),
         "Line 2 of the bonds file: '9970-01' in Issue Date is after this month, " +
             Period::Current().SlashText()},
        {line2("EE,100,12/1979,,"),
         "Line 2 of the bonds file: '12/1979' in Issue Date is before the first EE bonds were "
         "issued, in 01/1980"},
        {line2("E,100,04/1941,,"),
         "Line 2 of the bonds file: '04/1941' in Issue Date is before the first E bonds were "
         "issued, in 05/1941"},
        {line2("S,25,04/1967,,"),
         "Line 2 of the bonds file: '04/1967' in Issue Date is before the first S bonds were "
         "issued, in 05/1967"},
        {line2("I,100,08/1998,,"),
         "Line 2 of the bonds file: '08/1998' in Issue Date is before the first I bonds were "
         "issued, in 09/1998"},
        {line2("E,100,07/1980,,"),
         "Line 2 of the bonds file: '07/1980' in Issue Date is after the last E bonds were "
         "issued, in 06/1980"},
        {line2("S,25,11/1970,,"),
         "Line 2 of the bonds file: '11/1970' in Issue Date is after the last S bonds were "
         "issued, in 10/1970"},
        {line2("E,100,01/1970,,electronic"),
         "Line 2 of the bonds file: 'electronic' in Form is not a form of a series E bond: only "
         "EE and I bonds are electronic"},
        {line2("EE,100,01/1999,,digital"),
         "Line 2 of the bonds file: 'digital' in Form is not paper or electronic"},
        {line2("EE,100,01/1999,=HYPERLINK(\"x\"),"),
         "Line 2 of the bonds file: '=HYPERLINK(\"x\")' in Serial Number begins as a "
         "spreadsheet formula does"},
        {line2("EE,100,01/1999,C1\x1b[2J,"),
         "Line 2 of the bonds file: 'C1\x1b[2J' in Serial Number holds a control character"},
        {line2("EE,100,01/1999,C1\xC2\x85,"),
         "Line 2 of the bonds file: 'C1\xC2\x85' in Serial Number holds a control character"},
        {line2("EE,100,01/1999,C1\xE2\x80\xA8,"),
         "Line 2 of the bonds file: 'C1\xE2\x80\xA8' in Serial Number holds a control character"},
        {line2("EE,100,01/1999,\xE2\x80\xAE"
               "C1,"),
         "Line 2 of the bonds file: '\xE2\x80\xAE"
         "C1' in Serial Number holds a control character"},
        {line2("EE,100,01/1999,\xE2\x81\xA6"
               "C1,"),
         "Line 2 of the bonds file: '\xE2\x81\xA6"
         "C1' in Serial Number holds a control character"},
        {"Series,Denomination,Issue Date,Redeemed\nEE,100,01/1999,12/1998\n",
         "Line 2 of the bonds file: '12/1998' in Redeemed is before the bond's issue month"},
        {"Series,Denomination,Issue Date,Redeemed\nEE,100,01/1999,2099-01\n",
         "Line 2 of the bonds file: '2099-01' in Redeemed is after this month, " +
             Period::Current().SlashText()},
        {"Series,Denomination,Issue Date,Redeemed\nEE,100,01/1999,soon\n",
         "Line 2 of the bonds file: 'soon' in Redeemed is not a month: " + kForms},
        {line2(",100,01/1999,,"), "Line 2 of the bonds file has no Series"},
        {line2("EE,,01/1999,,"), "Line 2 of the bonds file has no Denomination"},
        {line2("EE,100,,,"), "Line 2 of the bonds file has no Issue Date"},
        {line2("EE,100,01/1999"),
         "Line 2 of the bonds file has 3 fields where its first line names 5"},
        {line2("EE,100,01/1999,,,"),
         "Line 2 of the bonds file has 6 fields where its first line names 5"},
        {"series,denomination\nEE,100\n",
         "Line 1 of the bonds file names no column Issue Date; it names the columns Series, "
         "Denomination and Issue Date (and Serial Number and Form, where it has them), between "
         "commas, semicolons or tabs (it was read with commas)"},
        {"Series Denomination Issue Date\n",
         "Line 1 of the bonds file names no column Series; it names the columns Series, "
         "Denomination and Issue Date (and Serial Number and Form, where it has them), between "
         "commas, semicolons or tabs (it was read with commas)"},
        {"Series,Series,Denomination,Issue Date\n",
         "Line 1 of the bonds file names the column Series twice"},
        {"", "The bonds file is empty; its first line names its columns"},
        {"Series,Denomination,Issue Date\r\n",
         "The bonds file holds no bonds: add a line for each bond under its first line"},
        // 0x81 is no character of Windows' code page either.
        {header + "EE,100,01/1999,C\x81,\n",
         "The bonds file is not a text file (line 2); save it from your spreadsheet as CSV UTF-8"},
        {header + "EE,100,01/1999,C" + std::string(1, '\0') + ",\n",
         "The bonds file is not a text file (line 2); save it from your spreadsheet as CSV UTF-8"},
        {std::string("\xFF\xFES\0\0\xD8", 6),
         "The bonds file is not a text file (line 1); save it from your spreadsheet as CSV UTF-8"},
        {header + "EE,100,01/1999,\"C1,\nEE,100,01/1999,,\n",
         "Line 2 of the bonds file opens a quote that is never closed"},
        // A field with a line end inside quotes: the line of its record's start.
        {"Series,Denomination,Issue Date,Note\nEE,100,01/1999,\"two\nlines\"\nEF,100,01/1999,\n",
         "Line 4 of the bonds file: 'EF' in Series is not a series: E, EE, I or S"},
        {header + "EE,100,01/1999," + std::string(5000, 'x') + ",\n",
         "Line 2 of the bonds file is longer than 4 KiB"},
        {header + "EE,100,01/1999," + std::string(4096 - 15, 'x') + ",\n",
         "Line 2 of the bonds file is longer than 4 KiB"},
    };
    for (const auto& [text, message] : cases) {
        // EXPECT lets the remaining cases run after a mismatch. The cases have no names, so the
        // start of the text identifies them: the header takes 50 characters, which leaves 30 of
        // the row, and the rows with thousands of x's stay short in the output.
        EXPECT_EQ(ReadText(text).failure, message) << text.substr(0, 80);
    }
}

TEST(BondsFile, IsBoundedInSizeAndInBonds) {
    std::string many = "Series,Denomination,Issue Date\n";
    // The <= makes 10001 rows, one over the limit. At 14 bytes a row the text is about 140 KB, far
    // below 4 MiB, so the count is what fails and not the size.
    for (int i = 0; i <= 10000; ++i) many += "EE,50,01/1999\n";
    EXPECT_EQ(ReadText(many, 1 << 20).failure, "The bonds file holds more than 10000 bonds");
    // 5 MiB of line ends, 5242880 bytes, against a limit of 4194304. Blank lines are neither bonds
    // nor long lines, so neither of those limits can be met first. Without the size limit the
    // message would be that the file holds no bonds.
    const std::string large = "Series,Denomination,Issue Date\n" + std::string(5u << 20, '\n');
    EXPECT_EQ(ReadText(large, 1 << 20).failure,
              "The bonds file is larger than 4 MiB, which no list of bonds is");
}

// What the window saves, the command line reads back as it was.
TEST(BondsFile, WritesWhatItReadsBack) {
    // The rows differ in what writing must preserve: a comma inside a serial number, an amount
    // with cents, and a form left empty, which is read as paper.
    const Read read = ReadText(
        "Series,Denomination,Issue Date,Serial Number,Form\nEE,100,01/1999,\"C1, x\",paper\n"
        "I,137.40,05/2020,,electronic\nE,10,06/1980,,\n");
    ASSERT_EQ(read.failure, std::nullopt);
    const std::string text = BondsFileText(read.bonds);
    // The exact text is fixed here, not just its meaning. The input's bare line feeds come out as
    // CRLF, the field with a comma is quoted again, 137.40 keeps its final zero while 100 gets no
    // cents, and the empty form is written out as paper.
    EXPECT_EQ(text,
              "Series,Denomination,Issue Date,Serial Number,Form\r\n"
              "EE,100,01/1999,\"C1, x\",paper\r\n"
              "I,137.40,05/2020,,electronic\r\n"
              "E,10,06/1980,,paper\r\n");
    const Read again = ReadText(text);
    // Also catches a refused second read, which would leave no bonds against three. It has to stop
    // the test, because the loop below indexes both lists.
    ASSERT_EQ(again.bonds.size(), read.bonds.size());
    for (std::size_t i = 0; i < read.bonds.size(); ++i) {
        EXPECT_EQ(Shown(again.bonds[i]), Shown(read.bonds[i]));
    }
}

}  // namespace
}  // namespace marrowick
