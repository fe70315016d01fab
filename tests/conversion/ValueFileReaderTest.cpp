// What the reader yields from well-formed and malformed value files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/ValueFileReader.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ReadRows.h"

namespace marrowick {
namespace {

using namespace std::string_literals;
using test::MemoryFileSource;
using test::MemoryFileSystem;
using test::Visible;

// The rows a run's reader yields from `input`, with host reads of at most
// `readLimit` bytes.
std::vector<std::string> ReadRows(const std::string& input, std::size_t readLimit) {
    MemoryFileSource bytes({.bytes = input, .readLimit = readLimit});
    return test::ReadRows(bytes);
}

// A well-formed row: series, value year 2004, month 06, issue year, twelve values.
std::string Row(char series, const std::string& issueYear, int first) {
    std::string row = series + "200406"s + issueYear;
    for (int k = 0; k < 12; ++k) {
        const std::string value = std::to_string(first + k);
        row += std::string(6 - value.size(), '0') + value;
    }
    return row;
}

const std::string kValues1 = "1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012";
const std::string kValues2 = "2001 2002 2003 2004 2005 2006 2007 2008 2009 2010 2011 2012";
std::string Zeros(const std::string& values) {
    std::string padded;
    for (std::size_t start = 0; start < values.size(); start += 5) {
        padded += (start ? " 00" : "00") + values.substr(start, 4);
    }
    return padded;
}
const std::string kRow1 = "EE|2004|06|1999|" + Zeros(kValues1);
const std::string kRow2 = "I|2004|06|2001|" + Zeros(kValues2);
const std::string kLine1 = Row('N', "1999", 1001);
const std::string kLine2 = Row('I', "2001", 2001);

// What a blank line reads as: a row of its own, its CR or LF the series and
// every field empty.
std::string BlankRow(const std::string& lineEnd) { return lineEnd + "||||" + std::string(11, ' '); }

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<std::string> rows;
};

std::vector<ReaderCase> ReaderCases() {
    return {
        {"CrLfLines", kLine1 + "\r\n" + kLine2 + "\r\n", {kRow1, kRow2}},
        {"LastLineWithoutLineEnd", kLine1 + "\r\n" + kLine2, {kRow1, kRow2}},
        {"CrOnlyLines", kLine1 + "\r" + kLine2 + "\r", {kRow1, kRow2}},
        {"LfOnlyLinesKeepEveryRow", kLine1 + "\n" + kLine2 + "\n", {kRow1, kRow2}},
        {"EmptyFile", "", {}},
        {"CtrlZFirst", "\x1a" + kLine1 + "\r\n", {}},
        {"CtrlZAfterLastLineEnd", kLine1 + "\r\n\x1a", {kRow1}},
        {"CtrlZStartsLineTwoAndHidesTheRest", kLine1 + "\r\n\x1agarbage\r\n" + kLine2, {kRow1}},
        // The end of the data inside a row: a cut file, whose last value
        // would otherwise price as a part of itself.
        {"CtrlZInsideMonthThree",
         kLine1.substr(0, 26) + "\x1a" + kLine1.substr(26) + "\r\n" + kLine2,
         {"The value file ends inside a row; download it again"}},
        {"CutInsideTheTwelfthValue",
         kLine1 + "\r\n" + kLine2.substr(0, 80),
         {kRow1, "The value file ends inside a row; download it again"}},
        {"CutInsideTheHead",
         kLine1 + "\r\n" + kLine2.substr(0, 6),
         {kRow1, "The value file ends inside a row; download it again"}},
        {"CutAfterTheHead",
         kLine1 + "\r\n" + kLine2.substr(0, 11),
         {kRow1, "The value file ends inside a row; download it again"}},
        {"LongLineRestSkipped", kLine1 + "extra bytes" + "\r\n" + kLine2 + "\r\n", {kRow1, kRow2}},
        // The Treasury's files before March 1998 leave off a row's blank
        // fields at its end: a line that ends at a field's boundary has blank
        // fields after it, which read as 0.
        {"LineEndingAtAFieldBoundaryHasBlankFieldsAfterIt",
         kLine1.substr(0, 11 + 6 * 4) + "\r\n" + kLine2.substr(0, 11) + "\r\n" + kLine2,
         {"EE|2004|06|1999|001001 001002 001003 001004 0 0 0 0 0 0 0 0",
          "I|2004|06|2001|0 0 0 0 0 0 0 0 0 0 0 0", kRow2}},
        // A line that ends inside a field is damaged: its cut value would
        // price as a part of itself.
        {"LineEndingInsideAValueIsDamaged",
         kLine1 + "\r\n" + kLine2.substr(0, 80) + "\r\n" + kLine1,
         {kRow1, "Line 2 of the value file ends inside a field; download it again"}},
        {"LineEndingInsideTheHeadIsDamaged",
         kLine1.substr(0, 9) + "\r\n" + kLine2,
         {"Line 1 of the value file ends inside a field; download it again"}},
        {"CrOnlyLineEndingInsideAValueIsDamaged",
         kLine1 + "\r" + kLine2.substr(0, 40) + "\r",
         {kRow1, "Line 2 of the value file ends inside a field; download it again"}},
        {"BlankLineAfterLastRow", kLine1 + "\r\n\r\n", {kRow1, BlankRow("<CR>")}},
        {"BlankLineBetweenRowsIsARowOfItsOwn",
         kLine1 + "\r\n\r\n" + kLine2 + "\r\n",
         {kRow1, BlankRow("<CR>"), kRow2}},
        {"CrCrLfIsALineEndAndABlankLine",
         kLine1 + "\r\r\n" + kLine2,
         {kRow1, BlankRow("<CR>"), kRow2}},
        {"BlankLinesBetweenLfLines",
         kLine1 + "\n\n\n" + kLine2 + "\n",
         {kRow1, BlankRow("<LF>"), BlankRow("<LF>"), kRow2}},
        {"BlankLineBetweenCrOnlyLines",
         kLine1 + "\r\r" + kLine2 + "\r",
         {kRow1, BlankRow("<CR>"), kRow2}},
        {"BlankLineFirst", "\r\n" + kLine1, {BlankRow("<CR>"), kRow1}},
        {"NoPayAndSixBlanksReadAsZero",
         "N2004061999NO PAY      " + kLine1.substr(23) + "\r\n",
         {"EE|2004|06|1999|0 0 001003 001004 001005 001006 001007 001008 001009 001010 001011 "
          "001012"}},
        {"OtherSpellingsStayAsRead",
         "N2004061999no pay   12 NO PAy      \r\n",
         {"EE|2004|06|1999|no pay    12  NO PAy 0 0 0 0 0 0 0 0 0"}},
        {"SeriesLetters",
         "n200406199900000100000200000300000400000500000600000700000800000900"
         "0010000011000012\r\n\t2004061999" +
             kLine1.substr(11) + "\r\n",
         {"n|2004|06|1999|" + Zeros("0001 0002 0003 0004 0005 0006 0007 0008 0009 0010 0011 0012"),
          "<TAB>|2004|06|1999|" + Zeros(kValues1)}},
    };
}

TEST(ValueFileReader, YieldsTheRowsAsReadWhateverTheBlockSize) {
    for (const ReaderCase& c : ReaderCases()) {
        for (const std::size_t readLimit : {std::size_t{128}, std::size_t{1}, std::size_t{7}}) {
            EXPECT_EQ(ReadRows(c.input, readLimit), c.rows)
                << c.name << " with reads of at most " << readLimit << " bytes";
        }
    }
}

// Inputs thick with the bytes that stop a field, cut into host reads of
// every size: a field taken from the block at once must yield what reading
// it byte by byte yields.
TEST(ValueFileReader, AnyBytesReadAlikeWhateverTheBlockSize) {
    std::mt19937 random(20261215);
    const std::string alphabet =
        "\r\n  1N"
        "NO PAY";
    for (int i = 0; i < 3000; ++i) {
        std::string input(random() % 400, ' ');
        for (char& byte : input) {
            byte = random() % 300 == 0 ? '\x1a' : alphabet[random() % alphabet.size()];
        }
        const std::vector<std::string> bytewise = ReadRows(input, 1);
        for (const std::size_t readLimit : {std::size_t{5}, std::size_t{83}, std::size_t{128}}) {
            ASSERT_EQ(ReadRows(input, readLimit), bytewise)
                << "input " << Visible(input) << " with reads of at most " << readLimit;
        }
    }
}

// Rows of the usual shape are taken whole where their bytes are at hand and
// field by field elsewhere, which depends on where the host's reads cut the
// file: well-formed rows with a few bytes changed, dropped or added must read
// alike however the file is cut, down to the failure that ends them.
TEST(ValueFileReader, RowsTakenWholeReadAsFieldByField) {
    std::mt19937 random(20270105);
    const std::string damage = "\r\n\x1a 0N";
    for (int i = 0; i < 2000; ++i) {
        std::string input;
        for (int row = 0; row < 4; ++row) {
            input += (row % 2 == 0 ? kLine1 : kLine2) + (random() % 4 == 0 ? "\n" : "\r\n");
        }
        for (auto edit = random() % 3; edit > 0; --edit) {
            const std::size_t at = random() % input.size();
            const char byte = damage[random() % damage.size()];
            switch (random() % 3) {
                case 0:
                    input[at] = byte;
                    break;
                case 1:
                    input.erase(at, 1);
                    break;
                default:
                    input.insert(at, 1, byte);
            }
        }
        if (random() % 3 == 0) input.resize(random() % input.size());
        const std::vector<std::string> bytewise = ReadRows(input, 1);
        for (const std::size_t readLimit : {std::size_t{5}, std::size_t{84}, std::size_t{85},
                                            std::size_t{100}, std::size_t{128}}) {
            ASSERT_EQ(ReadRows(input, readLimit), bytewise)
                << "input " << Visible(input) << " with reads of at most " << readLimit;
        }
    }
}

// A read made ahead for a row that fails is met where the row's fields reach
// it, and the read after it is made anew.
TEST(ValueFileReader, AFailedReadAheadIsMetWhereTheFieldsReachIt) {
    // Operation 0 is the open, 1 the first read (of 40 bytes), 2 the read
    // ahead of the rest of the first row, which fails.
    MemoryFileSource bytes({.bytes = kLine1 + "\r\n" + kLine2 + "\r\n",
                            .readLimit = 40,
                            .fault = MemoryFileSystem::Fault{2, 1005}});
    PendingIoCode pending;
    ValueFileReader reader(bytes, pending);
    RedemptionRecord record;
    ASSERT_FALSE(reader.AtEndOfData());
    reader.ReadRecordHead(record);  // the head lies in the first 40 bytes
    EXPECT_EQ(record.issueYear, "1999");
    std::size_t read = 0;
    try {
        for (int month = 1; month <= 12; ++month, ++read) reader.ReadMonthValue(record, month);
        FAIL() << "no failure";
    } catch (const FileIoError& failure) {
        EXPECT_EQ(failure.Code(), 1005);
    }
    EXPECT_EQ(read, 4u);  // the values held by bytes 11 to 40; the fifth needs the failed read
    // The next read is made anew, and reading goes on from the byte after
    // the last one taken: the fifth value's last digit.
    EXPECT_EQ(reader.ReadMonthValue(record, 6), "500100");
    EXPECT_EQ(bytes.files.log.back(), MemoryFileSystem::Op::Read);
    EXPECT_EQ(bytes.files.log.size(), 4u);
}

TEST(ValueFileReader, FieldsHoldAtMostTheirWidthAndNeverPassACr) {
    MemoryFileSource bytes({.bytes = "ab\ncdefgh\r\nxyz"});
    PendingIoCode pending;
    ValueFileReader reader(bytes, pending);
    EXPECT_EQ(reader.NextField(4), "ab\nc");
    EXPECT_EQ(reader.NextField(6), "defgh");
    EXPECT_EQ(reader.NextField(6), "");  // stops before the CR and consumes nothing
    EXPECT_EQ(reader.NextChar(), '\r');
    EXPECT_EQ(reader.NextChar(), '\n');
    EXPECT_EQ(reader.NextField(2), "xy");
    EXPECT_EQ(reader.NextField(2), "z");
    EXPECT_TRUE(reader.AtEndOfData());
    EXPECT_EQ(reader.NextChar(), '\x1a');
    EXPECT_EQ(reader.NextField(6), "");
}

TEST(ValueFileReader, ReadsOneBlockOfTheHostPerHundredTwentyEightBytes) {
    MemoryFileSource bytes({.bytes = std::string(1000, 'x')});
    PendingIoCode pending;
    ValueFileReader reader(bytes, pending);
    std::size_t taken = 0;
    while (!reader.AtEndOfData()) {
        reader.NextChar();
        ++taken;
    }
    EXPECT_EQ(taken, 1000u);
    const auto reads =
        std::count(bytes.files.log.begin(), bytes.files.log.end(), MemoryFileSystem::Op::Read);
    EXPECT_EQ(reads, 9);  // eight blocks, and the empty read that finds the end
}

TEST(ValueFileReader, AFailedReadLooksLikeTheEndButIsTriedAgain) {
    // Operation 0 is the open, 1 the first read.
    MemoryFileSource bytes({.bytes = "N2004", .fault = MemoryFileSystem::Fault{1, 1005}});
    PendingIoCode pending;
    ValueFileReader reader(bytes, pending);
    EXPECT_TRUE(reader.AtEndOfData());
    EXPECT_THROW(pending.Check(), FileIoError);
    EXPECT_FALSE(reader.AtEndOfData());  // not marked as the end: the next read succeeds
    EXPECT_EQ(reader.NextField(6), "N2004");
}

TEST(ValueFileReader, ReadRecordHeadReportsAFailedReadAtOnce) {
    // The value-year read needs the next block, which fails.
    MemoryFileSource bytes({.bytes = "N", .fault = MemoryFileSystem::Fault{2, 1005}});
    PendingIoCode pending;
    ValueFileReader reader(bytes, pending);
    RedemptionRecord record;
    ASSERT_FALSE(reader.AtEndOfData());
    try {
        reader.ReadRecordHead(record);
        FAIL() << "no failure";
    } catch (const FileIoError& failure) {
        EXPECT_EQ(failure.Code(), 1005);
    }
    EXPECT_EQ(bytes.files.log.size(), 3u);  // nothing read after the failed read
}

}  // namespace
}  // namespace marrowick
