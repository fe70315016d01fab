// One conversion run: open both files, read, price and write row by row, close.
#include "conversion/ConvertValueFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "conversion/FiscalDataExport.h"
#include "conversion/IntegerText.h"
#include "conversion/PendingIoCode.h"
#include "conversion/Price.h"
#include "conversion/PriceLines.h"
#include "conversion/PriceListWriter.h"
#include "conversion/ReplacementFile.h"
#include "conversion/SeriesTable.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {
namespace {

// The held symbols as a run looks them up: for each issue year and series
// text ("1999EE"), a bit per issue month held, and a bit per month met.
// One look-up a row, where a symbol's text for each month cost more than
// writing its line.
class HeldMonths {
  public:
    using Held = std::map<std::string, std::optional<Period>>;

    explicit HeldMonths(const Held& symbols) {
        for (const auto& [symbol, last] : symbols) {
            const bool month = symbol.size() > 6 && symbol[4] >= '0' && symbol[4] <= '1' &&
                               symbol[5] >= '0' && symbol[5] <= '9';
            const int number = month ? (symbol[4] - '0') * 10 + (symbol[5] - '0') : 0;
            // Not a symbol of any row: only ever missing.
            if (number < 1 || number > 12) {
                odd_.push_back(symbol);
                continue;
            }
            Months& row = rows_[symbol.substr(0, 4) + symbol.substr(6)];
            row.held |= 1u << (number - 1);
            if (last) {
                row.limited |= 1u << (number - 1);
                row.last[static_cast<std::size_t>(number - 1)] = last->Number();
            }
        }
    }

    // The months of the row of `issueYear` and `seriesText` held in value
    // month `month` (none: a row whose value month is not a month), marked
    // as met.
    unsigned Take(const std::string& issueYear, const std::string& seriesText,
                  std::optional<Period> month) {
        key_.assign(issueYear).append(seriesText);
        const auto row = rows_.find(key_);
        if (row == rows_.end()) return 0;
        unsigned held = row->second.held;
        for (unsigned limited = row->second.limited; month && limited != 0;
             limited &= limited - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(limited));
            // Cashed before this month: its lines stop there.
            if (month->Number() > row->second.last[k]) held &= ~(1u << k);
        }
        row->second.met |= row->second.held;
        return held;
    }

    // The held symbols no row met, in the order of `symbols`.
    std::vector<std::string> Missing(const Held& symbols) const {
        std::vector<std::string> missing;
        for (const auto& [symbol, last] : symbols) {
            if (std::find(odd_.begin(), odd_.end(), symbol) != odd_.end()) {
                missing.push_back(symbol);
                continue;
            }
            const int number = (symbol[4] - '0') * 10 + (symbol[5] - '0');
            const Months& row = rows_.at(symbol.substr(0, 4) + symbol.substr(6));
            if ((row.met & (1u << (number - 1))) == 0) missing.push_back(symbol);
        }
        return missing;
    }

  private:
    struct Months {
        unsigned held = 0;
        unsigned met = 0;
        unsigned limited = 0;
        std::array<int, 12> last{};
    };
    std::unordered_map<std::string, Months> rows_;
    std::vector<std::string> odd_;
    std::string key_;
};

// The rows a held list has met, by value month, series and issue year: a
// row given twice would write its lines twice. A head of the usual digits
// is kept as one number, any other as its text.
class RowsMet {
  public:
    // False when the row of `record` was met before.
    bool Meet(const RedemptionRecord& record) {
        std::uint64_t number = 0;
        if (Digits(record.valueYear, 4, number) && Digits(record.valueMonth, 2, number) &&
            Digits(record.issueYear, 4, number)) {
            return numbers_.insert(number << 8 | static_cast<unsigned char>(record.seriesLetter))
                .second;
        }
        text_.assign(record.valueYear).append(record.valueMonth).append(1, '/');
        text_.append(1, record.seriesLetter).append(record.issueYear);
        return texts_.insert(text_).second;
    }

  private:
    // Appends the digits of `field` to `number`, when it is `size` of them.
    static bool Digits(const std::string& field, std::size_t size, std::uint64_t& number) {
        if (field.size() != size) return false;
        for (const char c : field) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return true;
    }

    std::unordered_set<std::uint64_t> numbers_;
    std::unordered_set<std::string> texts_;
    std::string text_;
};

// The value month of a row's head; none for a head that names none.
std::optional<Period> ValueMonthOf(const RedemptionRecord& record) {
    if (record.valueYear.size() != 4 || record.valueMonth.size() != 2) return std::nullopt;
    return Period::Parse(record.valueYear + "-" + record.valueMonth);
}

// The months of a held list's row of `line` to write; a row met before is
// refused. Kept out of line, off the rows' loop of a whole list.
[[gnu::noinline]] unsigned HeldMonthsOfRow(HeldMonths& held, RowsMet& rowsMet,
                                           const RedemptionRecord& record, std::size_t line) {
    if (!rowsMet.Meet(record)) {
        throw ConversionFailure("Line " + std::to_string(line) +
                                " of the value file repeats the values of series " +
                                record.seriesText + " issued in " + record.issueYear + " for " +
                                record.valueMonth + "/" + record.valueYear);
    }
    return held.Take(record.issueYear, record.seriesText, ValueMonthOf(record));
}

// The loop of a run: every row of `rows` read, priced and written through
// `output`, until the end of the data; then the export's own verdict.
PriceListWritten WriteRows(ValueSource& rows, PriceListWriter& output, PendingIoCode& pending,
                           std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                           const PriceListFormat& format, const PriceListSelection& selection) {
    ValueFileReader reader(rows, pending);
    RedemptionRecord record;
    // Prices below 100 go to the short texts; the buffers, for any other,
    // are mostly left untouched.
    std::array<std::array<char, PriceTexts::kShortPriceText>, 12> shortPrices;
    std::array<PriceTextBuffer, 12> priceBuffers;
    std::array<std::string_view, 12> monthPrices;
    // Converted at the first price, where converting it anew for every price
    // would first fail: after month value 1 of row 1 has been read and
    // checked, before that value's own conversion. An input without rows
    // never converts it.
    std::optional<PriceTexts> prices;
    // Emptied once written.
    std::string_view header = PriceListHeader(format.program);
    PriceListWritten written;
    std::optional<HeldMonths> held;
    if (selection.held) held.emplace(*selection.held);
    RowsMet rowsMet;
    for (;;) {
        // Checked before the answer is used: a failed read is never a normal end.
        const bool atEnd = reader.AtEndOfData();
        pending.Check();
        if (atEnd) break;

        reader.ReadRecordHead(record);
        // Quicken's lines copy the head fields as they stand; the other
        // programs' lines would break or change on odd ones.
        if (format.program != PriceProgram::Quicken) CheckRowHead(record, reader.Line());
        // All twelve prices come before the first line, so a row that fails
        // leaves none of its lines behind.
        for (int month = 1; month <= 12; ++month) {
            const std::string_view value = reader.ReadMonthValue(record, month);
            if (!prices) prices.emplace(ParseBaseUnit(baseUnitText, baseUnitEncoding));
            const std::size_t k = static_cast<std::size_t>(month - 1);
            // "NO PAY" and blanks read as "0", which needs no parse.
            std::int32_t number = 0;
            if (record.monthKinds[k] == MonthValueKind::Value) {
                number = ParseIntegerText(value);
            } else if (record.monthKinds[k] == MonthValueKind::NoPay &&
                       selection.noPay == NoPayPricing::IssuePrice) {
                // A bond in its first months at what it cost, where asked.
                if (const SeriesRow* row = RowOfTableLetter(record.seriesLetter)) {
                    number = row->issuePricePer25;
                }
            }
            monthPrices[k] =
                prices->Of(number, shortPrices[k].data() + shortPrices[k].size(), priceBuffers[k]);
        }
        unsigned months = 0xFFF;
        if (held) months = HeldMonthsOfRow(*held, rowsMet, record, reader.Line());
        if (months == 0) continue;
        if (!header.empty()) {
            output.WriteText(header);
            output.WriteLineEnd();
            pending.Check();
            header = {};
        }
        WritePriceLines(output, format, record, monthPrices, pending, months);
        output.Flush();
        pending.Check();
        // Nearly every row writes all twelve: no count of bits for it.
        written.lines += months == 0xFFF ? 12 : static_cast<std::uint64_t>(std::popcount(months));
    }
    // A bad export record ended the data early: reported after the rows before it.
    rows.CheckComplete();
    if (held) written.heldMissing = held->Missing(*selection.held);
    return written;
}

// A held-only list without a line: the values hold none of the bonds.
void CheckSomeHeldWritten(const PriceListWritten& written, const PriceListSelection& selection) {
    if (!selection.held || written.lines != 0) return;
    throw ConversionFailure(
        "The values hold none of the bonds' months: " + HeldMissingWarning(written.heldMissing),
        MessageEncoding::Utf8);
}

}  // namespace

PriceListWritten ConvertValueFile(const std::string& inputPath, const std::string& outputPath,
                                  std::string_view baseUnitText, FileSystem& files,
                                  MessageEncoding baseUnitEncoding, const PriceListFormat& format,
                                  const PriceListSelection& selection) {
    PendingIoCode pending;

    // The input is opened first, so a missing input leaves the output untouched.
    FileHandle inputHandle = 0;
    pending.Record(files.OpenForReading(inputPath, inputHandle));
    pending.Check();
    InputFile input(files, inputHandle);

    FileHandle outputHandle = 0;
    pending.Record(files.OpenForWriting(outputPath, outputHandle));
    pending.Check();
    PriceListWriter output(files, outputHandle, pending, PriceListLineEnd(format.program));

    // Told apart only now, so a classic file still meets the opens and the
    // failures of both files first; an export's rows then take its place.
    FileByteSource file(files, input.Handle());
    const std::unique_ptr<ValueSource> source = RecognizeValueFile(file);
    const PriceListWritten written =
        WriteRows(*source, output, pending, baseUnitText, baseUnitEncoding, format, selection);

    pending.Record(input.Close());
    pending.Check();
    output.Close();
    pending.Check();
    CheckSomeHeldWritten(written, selection);
    return written;
}

PriceListWritten ConvertRows(ValueSource& rows, FileSystem& files, FileHandle output,
                             std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                             const PriceListFormat& format, const PriceListSelection& selection) {
    PendingIoCode pending;
    PriceListWriter writer(files, output, pending, PriceListLineEnd(format.program));
    const PriceListWritten written =
        WriteRows(rows, writer, pending, baseUnitText, baseUnitEncoding, format, selection);
    writer.Close();
    pending.Check();
    CheckSomeHeldWritten(written, selection);
    return written;
}

PriceListWritten ConvertRowsToFile(ValueSource& rows, const std::string& path,
                                   std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                                   const PriceListFormat& format,
                                   const PriceListSelection& selection) {
    FileSystem& host = HostFileSystem();
    if (!IsReplaceable(path)) {
        FileHandle file = 0;
        if (const int code = host.OpenForWriting(path, file)) throw FileIoError(code);
        return ConvertRows(rows, host, file, baseUnitText, baseUnitEncoding, format, selection);
    }
    ReplacementFile replacement(path);
    const PriceListWritten written = ConvertRows(rows, host, replacement.TakeHandle(), baseUnitText,
                                                 baseUnitEncoding, format, selection);
    replacement.PutInPlace();
    return written;
}

PriceListWritten ConvertValueFileToFile(const std::string& inputPath, const std::string& outputPath,
                                        std::string_view baseUnitText,
                                        MessageEncoding baseUnitEncoding,
                                        const PriceListFormat& format,
                                        const PriceListSelection& selection) {
    FileSystem& host = HostFileSystem();
    FileHandle handle = 0;
    if (const int code = host.OpenForReading(inputPath, handle)) throw FileIoError(code);
    InputFile input(host, handle);
    FileByteSource file(host, input.Handle());
    const std::unique_ptr<ValueSource> source = RecognizeValueFile(file);
    return ConvertRowsToFile(*source, outputPath, baseUnitText, baseUnitEncoding, format,
                             selection);
}

}  // namespace marrowick
