// The values a valuation reads, by month, series and issue month.
#include "conversion/ValueTable.h"

#include <algorithm>
#include <array>
#include <memory>

#include "conversion/Failures.h"
#include "conversion/FiscalDataExport.h"
#include "conversion/IntegerText.h"
#include "conversion/PendingIoCode.h"
#include "conversion/PriceLines.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {
namespace {

// std::stoi ignores what follows the leading number and throws a standard exception on text
// without one, so Add runs CheckRowHead before it converts a field here.
int Digits(const std::string& text) { return std::stoi(text); }

// 256 shifted left by 20 bits is 268,435,456 bytes, the 256 MiB that the message in LoadValueRows
// names.
constexpr std::size_t kLoadedRowsLimit = std::size_t{256} << 20;

}  // namespace

// The row is built and checked in full before it goes into the map, so a row refused for its head
// or for a value leaves the table as it was.
void ValueTable::Add(const RedemptionRecord& record, std::size_t line) {
    // The head as a table writes it; a blank line is no row of a table.
    if (record.seriesLetter == '\r' || record.seriesLetter == '\n') {
        throw ConversionFailure("Line " + std::to_string(line) + " of the value file is empty");
    }
    CheckRowHead(record, line);
    const Period month(Digits(record.valueYear), Digits(record.valueMonth));
    const int issueYear = Digits(record.issueYear);
    Row row;
    for (std::size_t k = 0; k < 12; ++k) {
        row[k].kind = record.monthKinds[k];
        // The reader gives "0" as the text of NO PAY and blank months, so their kind must be kept:
        // cents stays 0 and only the kind tells them from a real value of zero.
        if (row[k].kind != MonthValueKind::Value) continue;
        row[k].cents = ParseIntegerText(record.monthValues[k]);
        if (row[k].cents < 0) {
            throw ConversionFailure("Line " + std::to_string(line) + " of the value file holds '" +
                                    record.monthValues[k] + "', a value below zero");
        }
    }
    // The key is the letter, not seriesText: N rows read as "EE" there, yet stay apart from E rows
    // of the same issue year. try_emplace leaves an earlier row untouched, and `added` is then
    // false.
    const auto [place, added] = months_[month].try_emplace({record.seriesLetter, issueYear}, row);
    if (!added) {
        throw ConversionFailure(
            "Line " + std::to_string(line) + " of the value file repeats the values of series " +
            record.seriesText + " issued in " + record.issueYear + " for " + month.SlashText());
    }
}

// The map is ordered by month, so its last key is the newest, in whatever order the rows came.
std::optional<Period> ValueTable::Newest() const {
    if (months_.empty()) return std::nullopt;
    return months_.rbegin()->first;
}

bool ValueTable::Holds(Period month) const { return months_.contains(month); }

std::vector<Period> ValueTable::MonthsHeld() const {
    std::vector<Period> months;
    for (const auto& [month, rows] : months_) months.push_back(month);
    return months;
}

// A row covers one issue year, with January at index 0: a bond issued in 1995-07 is looked up
// under 1995, then at index 6. No row gives nothing, while a row whose month is blank gives a
// UnitValue of kind Blank. The lookups use find because operator[] would add empty months.
std::optional<UnitValue> ValueTable::Value(Period month, char letter, Period issue) const {
    const auto rows = months_.find(month);
    if (rows == months_.end()) return std::nullopt;
    const auto row = rows->second.find({letter, issue.Year()});
    if (row == rows->second.end()) return std::nullopt;
    return row->second[static_cast<std::size_t>(issue.Month() - 1)];
}

void ValueTable::KeepOnly(const std::vector<Period>& kept) {
    std::erase_if(months_, [&](const auto& month) {
        return std::find(kept.begin(), kept.end(), month.first) == kept.end();
    });
}

// For 2023-05 these are 2023-05 and 2022-12; for 2023-12 they are 2023-12 and 2022-12, so the two
// always differ.
std::vector<Period> ValuationMonths(Period asOf) { return {asOf, Period(asOf.Year() - 1, 12)}; }

void ReadValueRows(ValueSource& rows, ValueTable& table, std::optional<Period> asOf,
                   KeptMonths kept) {
    PendingIoCode pending;
    ValueFileReader reader(rows, pending);
    RedemptionRecord record;
    std::optional<Period> newest;
    for (;;) {
        const bool atEnd = reader.AtEndOfData();
        // This check must come before `atEnd` is believed: a failed read also makes AtEndOfData
        // true, and the rows read so far would pass for the whole file.
        pending.Check();
        if (atEnd) break;
        reader.ReadRecordHead(record);
        // All twelve are read in order because the call for month 12 also moves past the line end,
        // which puts the reader at the start of the next row.
        for (int month = 1; month <= 12; ++month) reader.ReadMonthValue(record, month);
        table.Add(record, reader.Line());
        // Only the months a valuation may read are kept, so that a whole
        // history takes the memory of two months.
        if (kept == KeptMonths::Valuation && (table.Newest() != newest || table.Months() > 2)) {
            // Add has just stored a row, so `*newest` has a value. Without `asOf`, dropping months
            // this early loses none that a newer row will need: under 2023-05 the month 2022-12
            // stays, and when 2024-01 arrives, 2023-12 is still there if it was read, having been
            // the newest until then.
            newest = table.Newest();
            table.KeepOnly(ValuationMonths(asOf.value_or(*newest)));
        }
    }
    rows.CheckComplete();
    if (kept == KeptMonths::Valuation) {
        // The loop lets two months stand, for example 2023-05 followed by 2023-04, so a last pass
        // drops the one no valuation reads. 2000-01 only fills in for an empty table, where there
        // is nothing to drop.
        table.KeepOnly(ValuationMonths(asOf ? *asOf : table.Newest().value_or(Period(2000, 1))));
    }
}

ValueTable ReadValueTable(const std::string& path, std::optional<Period> asOf, FileSystem& files,
                          KeptMonths kept) {
    PendingIoCode pending;
    FileHandle file = 0;
    pending.Record(files.OpenForReading(path, file));
    // A failed open throws here, outside the try block, so Close is not called for a file that was
    // never opened.
    pending.Check();
    ValueTable table;
    try {
        FileByteSource bytes(files, file);
        const std::unique_ptr<ValueSource> rows = RecognizeValueFile(bytes);
        ReadValueRows(*rows, table, asOf, kept);
    } catch (...) {
        // The code that Close returns is dropped here, so the caller gets the failure that came
        // first.
        files.Close(file);
        throw;
    }
    // With every row read, a failure to close still counts: the check throws and the table is not
    // returned.
    pending.Record(files.Close(file));
    pending.Check();
    return table;
}

std::string LoadValueRows(const std::string& path, FileSystem& files) {
    PendingIoCode pending;
    FileHandle file = 0;
    pending.Record(files.OpenForReading(path, file));
    pending.Check();
    std::string text;
    try {
        FileByteSource bytes(files, file);
        const std::unique_ptr<ValueSource> rows = RecognizeValueFile(bytes);
        std::array<char, 64 * 1024> piece{};
        for (;;) {
            std::size_t count = 0;
            pending.Record(rows->Read(piece.data(), piece.size(), count));
            // Checked before the count is used, so a failed read is not taken for the end of the
            // rows, which is a read that succeeds with a count of 0.
            pending.Check();
            if (count == 0) break;
            text.append(piece.data(), count);
            // The whole history is a few MiB of rows; a file of more is
            // not kept in memory.
            if (text.size() > kLoadedRowsLimit) {
                throw ConversionFailure(
                    "These values are larger than 256 MiB, more than the whole history of the "
                    "Savings Bonds Value Files data set");
            }
        }
        rows->CheckComplete();
    } catch (...) {
        files.Close(file);
        throw;
    }
    pending.Record(files.Close(file));
    pending.Check();
    return text;
}

std::unique_ptr<ValueSource> StoredRows(const std::string& rows) {
    return std::make_unique<TextSource>(rows);
}

}  // namespace marrowick
