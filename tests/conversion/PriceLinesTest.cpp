// The layout of the price lines and their write-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "conversion/Price.h"
#include "conversion/PriceLines.h"
#include "conversion/PriceListFormat.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick {
namespace {

using test::MemoryFileSystem;
using Op = MemoryFileSystem::Op;

// Quicken's lines, the default.
const PriceListFormat kQuicken{};

// The common starting record: with the first of Prices() it gives "199901EE, 0.493600, 06/2004"
// and CR LF, 29 bytes. The size checks below count on these lengths, so changing a field here
// changes their arithmetic.
RedemptionRecord Record(const std::string& series) {
    RedemptionRecord record;
    record.seriesText = series;
    record.valueYear = "2004";
    record.valueMonth = "06";
    record.issueYear = "1999";
    return record;
}

// The texts of the prices 0.4936 + k, the months counted from 0.
std::array<std::string_view, 12> Prices() {
    // The returned views point into these strings, so they are static and outlive the call; with a
    // local array the views would dangle.
    static const std::array<std::string, 12> texts = [] {
        std::array<std::string, 12> made;
        // The prices run from 0.493600 to 11.493600, so the last two are one byte longer than the
        // others and no two lines share a price.
        for (std::size_t k = 0; k < 12; ++k) made[k] = FormatPrice(0.4936 + static_cast<double>(k));
        return made;
    }();
    std::array<std::string_view, 12> prices;
    std::copy(texts.begin(), texts.end(), prices.begin());
    return prices;
}

// The text of the price 1e300: 308 bytes.
const std::string kHugePrice = FormatPrice(1e300);

// Runs `write` against an open output of `files` whose lines end in
// `lineEnd`; returns the failure's message, or "" when none was raised.
template <typename Write>
std::string WithOutput(MemoryFileSystem& files, std::string_view lineEnd, Write write) {
    // Declared before the writer, which is handed this object and is destroyed first, at the end
    // of the try block.
    PendingIoCode pending;
    FileHandle handle = 0;
    // Opening is the first operation the file system counts, so a fault set for operation 1 hits
    // the first write.
    files.OpenForWriting("out", handle);
    try {
        PriceListWriter output(files, handle, pending, lineEnd);
        write(output, pending);
    } catch (const FileIoError& failure) {
        // Only file failures turn into text; an exception of another type passes through to the
        // test.
        return failure.Message();
    }
    return "";
}

// The same with Quicken's CR LF.
template <typename Write>
std::string WithOutput(MemoryFileSystem& files, Write write) {
    return WithOutput(files, "\r\n", write);
}

TEST(WritePriceLines, LaysOutTwelveLinesOfSymbolPriceAndDate) {
    MemoryFileSystem files;
    WithOutput(files, [](PriceListWriter& output, PendingIoCode& pending) {
        WritePriceLines(output, kQuicken, Record("EE"), Prices(), pending);
        WritePriceLines(output, kQuicken, Record("I"), Prices(), pending);
        output.Close();
    });
    std::string expected;
    for (const std::string series : {"EE", "I"}) {
        const char* months[] = {"01", "02", "03", "04", "05", "06",
                                "07", "08", "09", "10", "11", "12"};
        for (int k = 0; k < 12; ++k) {
            expected += "1999" + std::string(months[k]) + series + ", " + std::to_string(k) +
                        ".493600, 06/2004\r\n";
        }
    }
    EXPECT_EQ(files.output, expected);
    // The expected text above is assembled by a loop, so one line is also spelled out in full to
    // pin the layout itself.
    EXPECT_EQ(files.output.substr(0, 29), "199901EE, 0.493600, 06/2004\r\n");
}

TEST(WritePriceLines, EachRowCarriesItsOwnMonthProgramAndNamespace) {
    // Rows one after another, as runs of several months and programs give them.
    RedemptionRecord june = Record("EE");
    RedemptionRecord july = Record("EE");
    july.valueMonth = "07";
    PriceListFormat gnuCash{PriceProgram::GnuCash, "BONDS"};
    PriceListFormat otherNamespace{PriceProgram::GnuCash, "MINE"};
    // Each call starts with an empty file system and a new writer, so anything carried from one
    // call to the next could only come from WritePriceLines itself. The cut includes the line
    // feed, which keeps the line end under test.
    const auto firstLine = [&](const PriceListFormat& format, const RedemptionRecord& record) {
        MemoryFileSystem files;
        WithOutput(files, PriceListLineEnd(format.program),
                   [&](PriceListWriter& output, PendingIoCode& pending) {
                       WritePriceLines(output, format, record, Prices(), pending);
                       output.Close();
                   });
        return files.output.substr(0, files.output.find('\n') + 1);
    };
    EXPECT_EQ(firstLine(kQuicken, june), "199901EE, 0.493600, 06/2004\r\n");
    EXPECT_EQ(firstLine(kQuicken, july), "199901EE, 0.493600, 07/2004\r\n");
    const std::string bonds = firstLine(gnuCash, july);
    const std::string mine = firstLine(otherNamespace, july);
    EXPECT_NE(bonds.find("BONDS"), std::string::npos) << bonds;
    EXPECT_NE(mine.find("MINE"), std::string::npos) << mine;
    // The call just before used BONDS, so finding it here would mean that the namespace of an
    // earlier format was kept.
    EXPECT_EQ(mine.find("BONDS"), std::string::npos) << mine;
    // The first call is repeated after the other months, programs and namespaces, and must still
    // give the same line.
    EXPECT_EQ(firstLine(kQuicken, june), "199901EE, 0.493600, 06/2004\r\n");
}

TEST(PriceListWriter, HandsTheHostFullBlocksOfOneHundredTwentyEightBytes) {
    MemoryFileSystem files;
    WithOutput(files, [&](PriceListWriter& output, PendingIoCode& pending) {
        WritePriceLines(output, kQuicken, Record("EE"), Prices(), pending);
        EXPECT_EQ(files.writes.size(), 2u);  // 12 lines of 29 or 30 bytes: two full blocks so far
        // The twelve lines make 10 * 29 + 2 * 30 = 350 bytes. Two blocks took 256, so this flush
        // hands over the last 94 and Close finds nothing left to write; a fourth write would fail
        // the count below.
        output.Flush();
        output.Close();
    });
    ASSERT_EQ(files.writes.size(), 3u);
    EXPECT_EQ(files.writes[0].size(), 128u);
    EXPECT_EQ(files.writes[1].size(), 128u);
    EXPECT_EQ(files.writes[2].size(), files.output.size() - 256);
    // The writer is closed explicitly and then destroyed, and the file must be closed only once.
    EXPECT_EQ(std::count(files.log.begin(), files.log.end(), Op::CloseOutput), 1);
}

TEST(WritePriceLines, CopiesFieldsOfAnyLengthWhole) {
    MemoryFileSystem files;
    RedemptionRecord record = Record("EE");
    // Both years are longer than a block of 128 bytes, so a single field has to be spread over
    // several writes.
    record.issueYear = std::string(300, 'y');
    record.valueYear = std::string(200, 'v');
    std::array<std::string_view, 12> prices = Prices();
    prices[3] = kHugePrice;
    WithOutput(files, [&](PriceListWriter& output, PendingIoCode& pending) {
        WritePriceLines(output, kQuicken, record, prices, pending);
        output.Close();
    });
    std::string expected;
    for (std::size_t k = 0; k < 12; ++k) {
        expected += record.issueYear + (k < 9 ? "0" : "") + std::to_string(k + 1) + "EE, " +
                    std::string(prices[k]) + ", 06/" + record.valueYear + "\r\n";
    }
    EXPECT_EQ(files.output, expected);
    // The last write is left out because it holds only the remainder.
    for (std::size_t i = 0; i + 1 < files.writes.size(); ++i) {
        EXPECT_EQ(files.writes[i].size(), 128u);
    }
}

// Lines put together in the writer's buffer, with heads and tails on both
// sides of the size copied whole, and lines that fill the buffer once or
// twice: the bytes as laid out, written out in blocks of exactly 128.
TEST(WritePriceLines, LinesOfAnyPartSizesAreWrittenOutInWholeBlocks) {
    struct Sizes {
        std::size_t issueYear;
        std::size_t valueYear;
    };
    // Apart from the two years, a line with a one-digit price has 21 bytes. Sizes{4, 4} therefore
    // gives 29 bytes, Sizes{90, 4} gives 115, just under a block, and Sizes{110, 4} gives 135,
    // more than one.
    for (const Sizes sizes :
         {Sizes{4, 4}, Sizes{26, 4}, Sizes{27, 4}, Sizes{4, 25}, Sizes{4, 26}, Sizes{26, 25},
          Sizes{90, 4}, Sizes{110, 4}, Sizes{118, 4}, Sizes{150, 4}, Sizes{172, 4}}) {
        SCOPED_TRACE(std::to_string(sizes.issueYear) + " bytes of issue year, " +
                     std::to_string(sizes.valueYear) + " of value year");
        RedemptionRecord record = Record("EE");
        record.issueYear = std::string(sizes.issueYear, 'y');
        record.valueYear = std::string(sizes.valueYear, 'v');
        // These 77 bytes go in first and leave 51 free, so the lines start part way into a block.
        // With Sizes{172, 4} the first line of 197 bytes ends at byte 274 and fills the buffer
        // twice.
        std::string expected(77, 'h');
        for (std::size_t k = 0; k < 12; ++k) {
            expected += record.issueYear + (k < 9 ? "0" : "") + std::to_string(k + 1) + "EE, " +
                        std::string(Prices()[k]) + ", 06/" + record.valueYear + "\r\n";
        }
        MemoryFileSystem files;
        WithOutput(files, [&](PriceListWriter& output, PendingIoCode& pending) {
            output.WriteText(std::string(77, 'h'));
            WritePriceLines(output, kQuicken, record, Prices(), pending);
            // Checked before Close, so only full blocks count. For Sizes{4, 4} the stream is 77 +
            // 350 = 427 bytes: three blocks are out and 43 bytes still wait.
            EXPECT_EQ(files.writes.size(), expected.size() / 128);
            output.Close();
        });
        EXPECT_EQ(files.output, expected);
        for (std::size_t i = 0; i + 1 < files.writes.size(); ++i) {
            EXPECT_EQ(files.writes[i].size(), 128u) << "write " << i;
        }
    }
}

// Whatever the fill when a text or a line end (CR LF or LF) arrives, the
// host gets the bytes in blocks of exactly 128, the moment a block is full.
TEST(PriceListWriter, WritesOutExactlyWhenTheBufferBecomesFull) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        // The leads lie on both sides of 128, and the small sizes let a line end land exactly on
        // the boundary: 120 + 6 bytes and CR LF make 128, as do 120 + 7 bytes and LF.
        for (std::size_t lead = 120; lead <= 130; ++lead) {
            for (const std::size_t size : {0u, 1u, 2u, 6u, 7u, 8u, 127u, 128u, 129u, 300u}) {
                SCOPED_TRACE(std::to_string(lead) + " bytes, then " + std::to_string(size) +
                             " and " + std::to_string(lineEnd.size()));
                MemoryFileSystem files;
                std::string stream;
                WithOutput(files, lineEnd, [&](PriceListWriter& output, PendingIoCode&) {
                    const std::string first(lead, 'a');
                    const std::string second(size, 'b');
                    const auto text = [&](const std::string& bytes) {
                        output.WriteText(bytes);
                        stream += bytes;
                        // A block must go out with the byte that fills it, not when the next one
                        // arrives: 120 bytes and then 8 must already show one write.
                        EXPECT_EQ(files.writes.size(), stream.size() / 128);
                    };
                    const auto endLine = [&] {
                        output.WriteLineEnd();
                        stream += lineEnd;
                        EXPECT_EQ(files.writes.size(), stream.size() / 128);
                    };
                    text(first);
                    text(second);
                    endLine();
                    text(second);
                    endLine();
                    output.Flush();
                });
                std::string written;
                for (std::size_t i = 0; i < files.writes.size(); ++i) {
                    // The last write may be short unless the stream is a multiple of 128. In that
                    // case it must be full too, which also catches a flush that sends an empty
                    // block.
                    if (i + 1 < files.writes.size() || stream.size() % 128 == 0) {
                        EXPECT_EQ(files.writes[i].size(), 128u) << "write " << i;
                    }
                    written += files.writes[i];
                }
                EXPECT_EQ(written, stream);
            }
        }
    }
}

TEST(PriceListWriter, WritesOutEveryLineToACharacterDevice) {
    MemoryFileSystem files;
    files.characterDevice = true;
    // Nothing here flushes or closes, so the twelve writes counted below must come from the line
    // ends themselves.
    WithOutput(files, [](PriceListWriter& output, PendingIoCode& pending) {
        WritePriceLines(output, kQuicken, Record("EE"), Prices(), pending);
    });
    ASSERT_EQ(files.writes.size(), 12u);
    EXPECT_EQ(files.writes[0], "199901EE, 0.493600, 06/2004\r\n");

    MemoryFileSystem lf;
    lf.characterDevice = true;
    PriceListFormat hledger;
    hledger.program = PriceProgram::Hledger;
    WithOutput(lf, "\n", [&](PriceListWriter& output, PendingIoCode& pending) {
        WritePriceLines(output, hledger, Record("EE"), Prices(), pending);
    });
    ASSERT_EQ(lf.writes.size(), 12u);
    // The twelfth line joins the last issue month, 12, with the last price, 11.493600; the date is
    // the first day of the value month.
    EXPECT_EQ(lf.writes[11], "P 2004-06-01 \"199912EE\" $11.493600\n");
}

// Every program's own text with fields, a namespace and a price longer than
// the line's room on the stack: each line whole, handed over as one text.
TEST(WritePriceLines, CopiesLongTextOfEveryProgramWhole) {
    RedemptionRecord record = Record("EE");
    record.issueYear = std::string(100, 'y');
    std::array<std::string_view, 12> prices = Prices();
    prices[3] = kHugePrice;
    PriceListFormat format;
    format.gnuCashNamespace = std::string(200, 'n');
    for (const PriceProgramRow& program : kPricePrograms) {
        SCOPED_TRACE(program.name);
        format.program = program.program;
        MemoryFileSystem files;
        WithOutput(files, PriceListLineEnd(program.program),
                   [&](PriceListWriter& output, PendingIoCode& pending) {
                       WritePriceLines(output, format, record, prices, pending);
                       output.Close();
                   });
        std::size_t lines = 0;
        // Steps through the output line by line; the running count also gives the issue month and
        // the index of the price expected in that line.
        for (std::size_t start = 0; start < files.output.size(); ++lines) {
            const std::size_t end = files.output.find('\n', start) + 1;
            const std::string line = files.output.substr(start, end - start);
            const std::string month = (lines < 9 ? "0" : "") + std::to_string(lines + 1);
            EXPECT_NE(line.find(record.issueYear + month + "EE"), std::string::npos) << line;
            EXPECT_NE(line.find(prices[lines]), std::string::npos) << line;
            // The namespace must appear in GnuCash's lines and in no other program's, though every
            // format here carries one.
            EXPECT_EQ(line.find(format.gnuCashNamespace) != std::string::npos,
                      program.program == PriceProgram::GnuCash);
            EXPECT_TRUE(line.ends_with(PriceListLineEnd(program.program)));
            start = end;
        }
        EXPECT_EQ(lines, 12u);
    }
}

TEST(PriceListWriter, AFailedWriteOutIsReportedAfterTheRestOfItsLine) {
    MemoryFileSystem files;
    files.fault = MemoryFileSystem::Fault{1, 1028};  // operation 0 opens the file
    std::size_t bufferedAfterFailure = 0;
    const std::string message =
        WithOutput(files, [&](PriceListWriter& output, PendingIoCode& pending) {
            try {
                WritePriceLines(output, kQuicken, Record("EE"), Prices(), pending);
            } catch (const FileIoError&) {
                // What the buffer still holds is the rest of line 5 after byte 128.
                output.Flush();
                bufferedAfterFailure = files.output.size();
                // Passed on so that WithOutput can return the message checked below.
                throw;
            }
        });
    EXPECT_EQ(message, "I/O error 1028");
    EXPECT_EQ(bufferedAfterFailure, 4 * 29 + 29 - 128u);
}

TEST(PriceListWriter, ACloseWhoseWriteOutFailsKeepsTheFileUntilTheRunLetsGo) {
    MemoryFileSystem files;
    files.fault = MemoryFileSystem::Fault{1, 1028};
    PendingIoCode pending;
    FileHandle handle = 0;
    files.OpenForWriting("out", handle);
    {
        PriceListWriter output(files, handle, pending);
        output.WriteText("unflushed");
        // Close itself does not throw: the failed write leaves its code in pending, and the Check
        // below raises it.
        output.Close();
        EXPECT_THROW(pending.Check(), FileIoError);
        EXPECT_EQ(std::count(files.log.begin(), files.log.end(), Op::CloseOutput), 0);
        // After the failure further text is accepted but dropped; the empty output at the end
        // covers both texts.
        output.WriteText("discarded");
    }
    EXPECT_EQ(files.log.back(), Op::CloseOutput);  // released, and nothing more written
    EXPECT_EQ(files.output, "");
    EXPECT_EQ(files.openFiles, 0);
}

}  // namespace
}  // namespace marrowick
