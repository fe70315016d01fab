// A value file of well-formed rows, of any size, for the benchmarks.
#include "SyntheticValueFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace marrowick::bench {
namespace {

// Makes value rows from three pieces of state in SyntheticRows: a month counter, the row's place
// within that month and a random state with a fixed start, so a new generator repeats the same
// text. AppendRow takes series and issue year from the place, writes an 11-byte key and twelve
// six-byte fields, then moves the place on. The two public functions start a fresh generator; one
// gathers rows into chunks for a file, the other cuts them back into single fields.
constexpr int kFirstValueYear = 1990;
constexpr std::uint64_t kValueMonthsBeforeWrap = 12 * 1000;

// Rows per value month as in the published files: 40 of series E, 4 of S,
// 42 of N (EE) and 24 of I.
constexpr int kRowsE = 40;
constexpr int kRowsS = 4;
constexpr int kRowsN = 42;
constexpr int kRowsI = 24;
constexpr int kRowsPerMonth = kRowsE + kRowsS + kRowsN + kRowsI;

// Fills from the right, so 2719 at width 6 becomes 002719 and digits beyond the width are dropped.
// The width may be at most 20, the size of the array.
void AppendDigits(std::string& out, std::uint64_t value, int width) {
    std::array<char, 20> digits{};
    for (int i = width - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits.data(), static_cast<std::size_t>(width));
}

}  // namespace

std::uint32_t SyntheticRows::NextRandom() {
    // xorshift64*: cheap, and the same sequence on every platform.
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    return static_cast<std::uint32_t>((random_ * 0x2545F4914F6CDD1Du) >> 32);
}

void SyntheticRows::AppendRow(std::string& out) {
    // Month index 377 gives 377 / 12 = 31 and remainder 5, so June 2021.
    const std::uint64_t valueMonthNumber = monthIndex_ % kValueMonthsBeforeWrap;
    const int valueYear = kFirstValueYear + static_cast<int>(valueMonthNumber / 12);
    const int valueMonth = 1 + static_cast<int>(valueMonthNumber % 12);

    char series = 0;
    int issueYear = 0;
    int centsPerMonth = 0;  // growth of a $25 unit per month of age
    int firstIssuedMonth = 1;
    int lastIssuedMonth = 12;
    // The else-if tests subtract as they go and the result stays: 45 becomes 5 after E, then 1
    // after S, which is series N issued one year before the value year.
    int row = rowInMonth_;
    if (row < kRowsE) {
        series = 'E';
        issueYear = 1980 - row;
        centsPerMonth = 40;
        if (issueYear == 1980) lastIssuedMonth = 6;
    } else if ((row -= kRowsE) < kRowsS) {
        series = 'S';
        issueYear = 1970 - row;
        centsPerMonth = 35;
        if (issueYear == 1967) firstIssuedMonth = 5;
        if (issueYear == 1970) lastIssuedMonth = 10;
    } else if ((row -= kRowsS) < kRowsN) {
        series = 'N';
        issueYear = valueYear - row;
        centsPerMonth = 12;
    } else {
        row -= kRowsN;
        series = 'I';
        issueYear = valueYear - row;
        centsPerMonth = 20;
    }

    out.push_back(series);
    AppendDigits(out, static_cast<std::uint64_t>(valueYear), 4);
    AppendDigits(out, static_cast<std::uint64_t>(valueMonth), 2);
    AppendDigits(out, static_cast<std::uint64_t>(issueYear), 4);
    for (int month = 1; month <= 12; ++month) {
        const long age = (valueYear * 12L + valueMonth) - (issueYear * 12L + month);
        // Tested before the NO PAY case, so a month outside the issue range stays blank whatever
        // its age.
        if (age < 0 || month < firstIssuedMonth || month > lastIssuedMonth) {
            out.append("      ");
        } else if (age < 12) {
            out.append("NO PAY");
        } else {
            // Series N of January 1999 in June 2021 is 269 months old: 2500 + 269 * 12 = 5728,
            // plus 0 to 96.
            const long value = 2500 + age * centsPerMonth + static_cast<long>(NextRandom() % 97);
            AppendDigits(out, static_cast<std::uint64_t>(std::min(value, 999999L)), 6);
        }
    }
    out.append("\r\n");

    if (++rowInMonth_ == kRowsPerMonth) {
        rowInMonth_ = 0;
        ++monthIndex_;
    }
}

std::uint64_t WriteSyntheticValueFile(const std::filesystem::path& path,
                                      std::uint64_t targetBytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create " + path.string());
    SyntheticRows rows;
    std::string chunk;
    constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    chunk.reserve(kChunkBytes + SyntheticRows::kRowBytes);
    std::uint64_t written = 0;
    std::uint64_t rowCount = 0;
    while (written < targetBytes) {
        rows.AppendRow(chunk);
        ++rowCount;
        written += SyntheticRows::kRowBytes;
        // The last row also forces a write, so nothing is left in the chunk after the loop.
        if (chunk.size() >= kChunkBytes || written >= targetBytes) {
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    // Closing flushes the stream, so the check must come after it to catch a failed last write.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return rowCount;
}

std::vector<std::string> SyntheticMonthValues(std::size_t count) {
    SyntheticRows rows;
    std::vector<std::string> values;
    values.reserve(count);
    std::string row;
    while (values.size() < count) {
        row.clear();
        rows.AppendRow(row);
        for (std::size_t field = 0; field < 12 && values.size() < count; ++field) {
            // The key takes 1 + 6 + 4 = 11 bytes, so field 11 starts at 77 and ends just before
            // the CR at 83.
            const std::string_view text = std::string_view(row).substr(11 + 6 * field, 6);
            values.emplace_back(text == "NO PAY" || text == "      " ? "0" : text);
        }
    }
    return values;
}

}  // namespace marrowick::bench
