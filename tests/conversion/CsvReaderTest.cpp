// The records and cells the CSV reader yields, whatever pieces the bytes come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "conversion/CsvReader.h"

namespace marrowick {
namespace {

using Records = std::vector<std::vector<std::string>>;

// A text handed out at most `piece` bytes per read; the first read from byte
// `failAt` on fails, once, with code 5.
class PieceSource final : public ByteSource {
  public:
    PieceSource(std::string text, std::size_t piece, std::size_t failAt = std::string::npos)
        : text_(std::move(text)), piece_(piece), failAt_(failAt) {}

    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        if (position_ >= failAt_) {
            failAt_ = std::string::npos;
            return 5;
        }
        count = std::min({capacity, piece_, text_.size() - position_});
        std::memcpy(buffer, text_.data() + position_, count);
        position_ += count;
        return 0;
    }

  private:
    std::string text_;
    std::size_t piece_;
    std::size_t failAt_;
    std::size_t position_ = 0;
};

Records ReadAll(CsvReader& reader) {
    Records records;
    std::vector<std::string> cells;
    bool found = false;
    while (reader.Next(cells, found) == 0 && found) records.push_back(cells);
    return records;
}

TEST(CsvReader, QuotingAndLineEndsReadAlikeInAnyPieces) {
    struct Case {
        const char* name;
        std::string text;
        Records records;
    };
    const Case cases[] = {
        {"Bare", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CrLfAndLoneCr", "a,b\r\nc\rd", {{"a", "b"}, {"c"}, {"d"}}},
        {"EmptyCells", ",\n\"\",x,", {{"", ""}, {"", "x", ""}}},
        {"BlankLinesPassedOver", "\r\n\na\r\n\r\n\nb\n", {{"a"}, {"b"}}},
        {"Quoted", "\"a,b\",\"c\"\n", {{"a,b", "c"}}},
        {"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\"\"", {{"say \"hi\"", "\""}}},
        {"LineEndsInsideQuotes", "\"1\r\n2\n3\r\",x\r\ny", {{"1\r\n2\n3\r", "x"}, {"y"}}},
        {"BytesAfterTheClosingQuoteJoinTheCell", "\"a\"b,c", {{"ab", "c"}}},
        {"QuoteInsideABareCellIsPlain", "a\"b\",c", {{"a\"b\"", "c"}}},
        // Recognition passes over the mark; here it is a bare cell's bytes.
        {"ByteOrderMark", "\xEF\xBB\xBF\"a\",b", {{"\xEF\xBB\xBF\"a\"", "b"}}},
        {"UnterminatedQuoteEndsWithTheInput", "a,\"b\nc,d", {{"a", "b\nc,d"}}},
        {"QuoteLastByte", "a,\"", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.text.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            PieceSource source(c.text, piece);
            CsvReader reader(source);
            EXPECT_EQ(ReadAll(reader), c.records);
        }
    }
}

// A record stops being read past its limits, so its cells stay small
// whatever the input; one just within them is read whole.
TEST(CsvReader, ARecordPastItsLimitsEndsThere) {
    const std::size_t limit = CsvReader::kRecordLimit;
    struct Case {
        const char* name;
        std::string record;
        bool overlong;
    };
    const Case cases[] = {
        // The line end counts.
        {"BytesAtTheLimit", std::string(limit - 1, 'x'), false},
        {"BytesPastTheLimit", std::string(limit, 'x'), true},
        {"QuotedPastTheLimit", "\"" + std::string(limit, 'x') + "\"", true},
        {"CellsAtTheLimit", std::string(CsvReader::kCellCountLimit - 1, ','), false},
        {"CellsPastTheLimit", std::string(CsvReader::kCellCountLimit, ','), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieceSource source(c.record + "\nnext\n", CsvReader::kPiece);
        CsvReader reader(source);
        std::vector<std::string> cells;
        bool found = false;
        EXPECT_EQ(reader.Next(cells, found), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(reader.Overlong(), c.overlong);
        std::size_t held = 0;
        for (const std::string& cell : cells) held += cell.size() + 1;
        EXPECT_LE(held, limit + 1);
        EXPECT_LE(cells.size(), CsvReader::kCellCountLimit);
        if (!c.overlong) {
            EXPECT_EQ(held, c.record.size() + 1);
        }
    }
}

TEST(CsvReader, SplitsAtTheSeparatorItIsGiven) {
    PieceSource source("a;\"b;c\";d,e\tf", 64);
    CsvReader reader(source, ';');
    EXPECT_EQ(ReadAll(reader), (Records{{"a", "b;c", "d,e\tf"}}));
}

// A failed read is reported, not taken for the end, and the next call reads again.
TEST(CsvReader, AFailedReadIsReportedAndTheNextCallReadsAgain) {
    PieceSource source("a\nb", 2, 2);
    CsvReader reader(source);
    std::vector<std::string> cells;
    bool found = false;
    ASSERT_EQ(reader.Next(cells, found), 0);
    EXPECT_EQ(cells, std::vector<std::string>{"a"});
    EXPECT_EQ(reader.Next(cells, found), 5);
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadAll(reader), (Records{{"b"}}));
}

}  // namespace
}  // namespace marrowick
