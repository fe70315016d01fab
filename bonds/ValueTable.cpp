// The values a valuation reads, by month, series and issue month.
#include "bonds/ValueTable.h"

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

// stoi stops at the first character that is no digit and throws a standard exception, not a
// ConversionFailure, if there is no number at all. Add therefore calls it after CheckRowHead.
int Digits(const std::string& text) { return std::stoi(text); }

// Values of a month after the newest the Treasury may have published.
void CheckPublishable(Period month) {
    // The latest publishable month itself still passes.
    if (month <= Period::LatestPublishable()) return;
    throw ConversionFailure(
        "These values are of " + month.SlashText() + ", more than six months after this month (" +
            Period::Current().SlashText() + "): no values of it are published yet",
        MessageEncoding::Utf8);
}

}  // namespace

// Each refusal comes before the row is inserted, so a rejected line leaves the rows already held
// as they were.
void ValueTable::Add(const RedemptionRecord& record, std::size_t line) {
    // The head as a table writes it; a blank line is no row of a table.
    if (record.seriesLetter == '\r' || record.seriesLetter == '\n') {
        // Tested ahead of CheckRowHead, so that a blank line gets a message of its own.
        throw ConversionFailure("Line " + std::to_string(line) + " of the value file is empty");
    }
    CheckRowHead(record, line);
    const Period month(Digits(record.valueYear), Digits(record.valueMonth));
    CheckPublishable(month);
    const int issueYear = Digits(record.issueYear);
    Row row;
    // The key joins series and issue year, and the issue month is the place in the row's twelve
    // amounts. One row thus serves all bonds of a series issued in one year.
    row.key = KeyOf(record.seriesLetter, issueYear);
    for (std::size_t k = 0; k < 12; ++k) {
        if (record.monthKinds[k] != MonthValueKind::Value) {
            // Months without an amount are stored as marker numbers among the cents, which Value
            // turns back into kinds. A real amount must never equal a marker.
            row.cents[k] = record.monthKinds[k] == MonthValueKind::NoPay ? kNoPay : kBlank;
            continue;
        }
        row.cents[k] = ParseIntegerText(record.monthValues[k]);
        // Zero is accepted as an amount.
        if (row.cents[k] < 0) {
            throw ConversionFailure("Line " + std::to_string(line) + " of the value file holds '" +
                                    std::string(record.monthValues[k].View()) +
                                    "', a value below zero");
        }
    }
    std::vector<Row>& rows = months_[month];
    const auto place =
        std::lower_bound(rows.begin(), rows.end(), row.key,
                         [](const Row& held, std::uint32_t key) { return held.key < key; });
    // lower_bound gives the first key not below the new one, so a repeat can only be at this
    // place. Even a repeat with the same amounts is refused.
    if (place != rows.end() && place->key == row.key) {
        throw ConversionFailure(
            "Line " + std::to_string(line) + " of the value file repeats the values of series " +
            record.seriesText + " issued in " + record.issueYear + " for " + month.SlashText());
    }
    // Inserting at the place found keeps the rows sorted by key, which the binary search in Value
    // depends on.
    rows.insert(place, row);
}

std::optional<Period> ValueTable::Newest() const {
    if (months_.empty()) return std::nullopt;
    // The map is ordered by month, so its last entry is the newest.
    return months_.rbegin()->first;
}

bool ValueTable::Holds(Period month) const { return months_.contains(month); }

std::vector<Period> ValueTable::MonthsHeld() const {
    std::vector<Period> months;
    for (const auto& [month, rows] : months_) months.push_back(month);
    return months;
}

// An empty result means the table has no such month or no row for that series and issue year. NO
// PAY and blank are answers of their own, with an amount of 0.
std::optional<UnitValue> ValueTable::Value(Period month, char letter, Period issue) const {
    const auto rows = months_.find(month);
    if (rows == months_.end()) return std::nullopt;
    const std::uint32_t key = KeyOf(letter, issue.Year());
    const std::vector<Row>& held = rows->second;
    const auto row = std::lower_bound(held.begin(), held.end(), key,
                                      [](const Row& r, std::uint32_t k) { return r.key < k; });
    if (row == held.end() || row->key != key) return std::nullopt;
    // Issue months run from 1 to 12 and the amounts from 0 to 11: May is at 4.
    const std::int32_t cents = row->cents[static_cast<std::size_t>(issue.Month() - 1)];
    if (cents == kNoPay) return UnitValue{MonthValueKind::NoPay, 0};
    if (cents == kBlank) return UnitValue{MonthValueKind::Blank, 0};
    return UnitValue{MonthValueKind::Value, cents};
}

void ValueTable::AddMonthsOf(ValueTable other, const std::string& otherName) {
    // All months are compared before the merge, so a conflict leaves this table unchanged. A month
    // that both hold with equal rows is accepted, and the merge then keeps the one already here.
    for (const auto& [month, rows] : other.months_) {
        const auto held = months_.find(month);
        if (held != months_.end() && held->second != rows) {
            throw ConversionFailure("The values of " + month.SlashText() + " in " + otherName +
                                        " differ from those loaded; give each month once",
                                    MessageEncoding::Utf8);
        }
    }
    months_.merge(other.months_);
}

// Listed months that the table does not hold are simply passed over.
void ValueTable::KeepOnly(const std::vector<Period>& kept) {
    std::erase_if(months_, [&](const auto& month) {
        return std::find(kept.begin(), kept.end(), month.first) == kept.end();
    });
}

std::vector<Period> ValuationMonths(Period asOf) {
    // For May 2024 this gives May 2024, December 2023 and then June 2024 onwards, kMonthsAhead + 2
    // months in all. ReadValueRows counts on that number.
    std::vector<Period> months = {asOf, Period(asOf.Year() - 1, 12)};
    for (int ahead = 1; ahead <= kMonthsAhead; ++ahead) months.push_back(asOf.Plus(ahead));
    return months;
}

void ReadValueRows(ValueSource& rows, ValueTable& table, std::optional<Period> asOf,
                   KeptMonths kept) {
    PendingIoCode pending;
    ValueFileReader reader(rows, pending);
    RedemptionRecord record;
    std::optional<Period> newest;
    for (;;) {
        const bool atEnd = reader.AtEndOfData();
        // Checked before the answer is used, so that a failed read is not taken for the end of the
        // data.
        pending.Check();
        if (atEnd) break;
        reader.ReadRecordHead(record);
        // Checked as they are read, as a conversion checks them: a file that
        // is no table (/dev/zero) fails at its first line, not at its end.
        if (record.seriesLetter != '\r' && record.seriesLetter != '\n') {
            CheckRowHead(record, reader.Line());
        }
        for (int month = 1; month <= 12; ++month) {
            const std::string_view value = reader.ReadMonthValue(record, month);
            if (record.monthKinds[static_cast<std::size_t>(month - 1)] == MonthValueKind::Value &&
                month < 12) {
                // Parsed just for the check, and the result is dropped. December is left to Add,
                // which parses all the amounts of the row.
                ParseIntegerText(value);
            }
        }
        table.Add(record, reader.Line());
        // Only the months a valuation may read are kept, so that a whole
        // history takes the memory of two months.
        if (kept == KeptMonths::Valuation &&
            (table.Newest() != newest || table.Months() > kMonthsAhead + 2)) {
            // Trimming waits for a new newest month or for more months than a valuation reads, not
            // for each row. Without asOf the window follows the newest month so far, which exists
            // because Add has just stored a row.
            newest = table.Newest();
            table.KeepOnly(ValuationMonths(asOf.value_or(*newest)));
        }
    }
    rows.CheckComplete();
    if (kept == KeptMonths::Valuation) {
        // Older months may have come in since the last trim, so the window is applied once more.
        // January 2000 merely fills in for an empty table, where there is nothing to remove.
        table.KeepOnly(ValuationMonths(asOf ? *asOf : table.Newest().value_or(Period(2000, 1))));
    }
}

ValueTable ReadValueTable(const std::string& path, std::optional<Period> asOf, FileSystem& files,
                          KeptMonths kept) {
    PendingIoCode pending;
    FileHandle handle = 0;
    pending.Record(files.OpenForReading(path, handle));
    // A failed opening ends here, before the handle is passed on.
    pending.Check();
    InputFile file(files, handle);
    ValueTable table;
    FileByteSource bytes(files, file.Handle());
    const std::unique_ptr<ValueSource> rows = RecognizeValueFile(bytes);
    ReadValueRows(*rows, table, asOf, kept);
    // Closed explicitly so that its result can be checked: a failed close fails the whole read.
    pending.Record(file.Close());
    pending.Check();
    return table;
}

}  // namespace marrowick
