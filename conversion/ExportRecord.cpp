// The rules that make an export's record a classic row, and their messages.
#include "conversion/ExportRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace marrowick {
namespace {

// A bad field is quoted in its message up to this many bytes.
constexpr std::size_t kQuotedLimit = 40;
// A month not yet published comes as an export without records.
constexpr const char* kNoValues = "This file holds no savings bond values";

std::string Quoted(std::string_view text) {
    if (text.size() <= kQuotedLimit) return std::string(text);
    std::size_t cut = kQuotedLimit - 3;
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

[[noreturn]] void Invalid(std::string_view text, const std::string& field, std::size_t record) {
    throw ExportError("'" + Quoted(text) + "' is not a valid " + field + " in record " +
                      std::to_string(record));
}

[[noreturn]] void Missing(const std::string& field, std::size_t record) {
    throw ExportError("Record " + std::to_string(record) + " has no " + field);
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a short text of digits.
std::uint32_t DigitsValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// The text of a field that must be there and not empty.
const std::string& Present(const std::optional<std::string>& cell, const std::string& field,
                           std::size_t record) {
    if (!cell || cell->empty()) Missing(field, record);
    return *cell;
}

// A year: four digits.
std::string_view Year(const std::optional<std::string>& cell, const std::string& field,
                      std::size_t record) {
    const std::string& text = Present(cell, field, record);
    if (text.size() != 4 || !IsDigits(text)) Invalid(text, field, record);
    return text;
}

// A month 1 to 12 in one or two digits, written with two.
std::string Month(const std::optional<std::string>& cell, const std::string& field,
                  std::size_t record) {
    const std::string& text = Present(cell, field, record);
    if (text.size() > 2 || !IsDigits(text)) Invalid(text, field, record);
    const std::uint32_t month = DigitsValue(text);
    if (month < 1 || month > 12) Invalid(text, field, record);
    return (text.size() == 1 ? "0" : "") + text;
}

// A series code of the data set: E, I, N (Series EE) or S (savings notes).
char Series(const std::optional<std::string>& cell, const std::string& field, std::size_t record) {
    const std::string& text = Present(cell, field, record);
    if (text != "E" && text != "I" && text != "N" && text != "S") Invalid(text, field, record);
    return text[0];
}

// An amount in dollars with up to two decimals, as the classic value field:
// cents in six digits, "NO PAY" for nothing to pay, six blanks for no value.
std::string Amount(const std::optional<std::string>& cell, const std::string& field,
                   std::size_t record) {
    if (!cell) Missing(field, record);
    const std::string& text = *cell;
    if (text.empty() || text == "null") return "      ";
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::string_view dollars = std::string_view(text).substr(0, point);
    const std::string_view cents =
        point < text.size() ? std::string_view(text).substr(point + 1) : std::string_view("0");
    if (!IsDigits(dollars) || !IsDigits(cents) || cents.size() > 2) Invalid(text, field, record);
    constexpr std::uint32_t kLargest = 999999;  // what six digits hold
    std::uint32_t value = 0;
    for (const char c : dollars) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > kLargest / 100) Invalid(text, field, record);
    }
    value = value * 100 + DigitsValue(cents) * (cents.size() == 1 ? 10u : 1u);
    if (value == 0) return "NO PAY";
    const std::string digits = std::to_string(value);
    return std::string(6 - digits.size(), '0') + digits;
}

// The classic row of record number `record`; throws ExportError for its first
// bad field, in the order of the row's columns.
std::string ClassicRow(const ExportCells& cells, const ExportFieldNames& names,
                       std::size_t record) {
    std::string row;
    row += Series(cells[kSeries], names[kSeries], record);
    row += Year(cells[kRedemptionYear], names[kRedemptionYear], record);
    row += Month(cells[kRedemptionMonth], names[kRedemptionMonth], record);
    row += Year(cells[kIssueYear], names[kIssueYear], record);
    for (std::size_t k = kFirstAmount; k < kExportFieldCount; ++k) {
        row += Amount(cells[k], names[k], record);
    }
    return row + "\r\n";
}

// Period, series and issue year of a classic row, as one number.
std::uint64_t RowKey(std::string_view row) {
    // Series byte, then the ten digits of value year, value month and issue year.
    return static_cast<std::uint64_t>(static_cast<unsigned char>(row[0])) * 10000000000u +
           DigitsValue(row.substr(1, 6)) * std::uint64_t{10000} + DigitsValue(row.substr(7, 4));
}

}  // namespace

std::string CellText(std::string_view text) {
    if (text.size() <= kCellLimit) return std::string(text);
    std::size_t cut = kCellLimit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

ExportFieldNames DataSetFieldNames() {
    ExportFieldNames names;
    for (std::size_t k = 0; k < kRecordFieldCount; ++k) names[k] = kRecordFields[k].name;
    return names;
}

std::string ExportRowRules::Row(const ExportCells& cells) {
    const std::size_t record = ++records_;
    std::string row = ClassicRow(cells, names_, record);
    const auto [earlier, added] = seen_.try_emplace(RowKey(row), record);
    if (!added) {
        const std::string& series = *cells[kSeries];
        throw ExportError("Record " + std::to_string(record) + " repeats record " +
                          std::to_string(earlier->second) + ": both hold series " + series +
                          " issued in " + row.substr(7, 4) + " for " + row.substr(1, 4) + "-" +
                          row.substr(5, 2) + "; download it again");
    }
    return row;
}

int ExportRows::Read(char* buffer, std::size_t capacity, std::size_t& count) {
    count = 0;
    if (position_ == row_.size()) {
        if (ended_) return 0;
        bool found = false;
        try {
            if (const int code = NextRow(row_, found); code != 0) return code;
        } catch (const ExportError& failure) {
            failure_ = failure;
            found = false;
        }
        if (!found) {
            if (rows_ == 0 && !failure_) failure_ = ExportError(kNoValues);
            row_.clear();
            position_ = 0;
            ended_ = true;
            return 0;
        }
        ++rows_;
        position_ = 0;
    }
    count = std::min(capacity, row_.size() - position_);
    std::memcpy(buffer, row_.data() + position_, count);
    position_ += count;
    return 0;
}

void ExportRows::CheckComplete() {
    if (failure_) throw *failure_;
}

}  // namespace marrowick
