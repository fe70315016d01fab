#include "conversion/FiscalDataExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marrowick {
namespace {

// The blanks before a JSON file's "{" or "[" and the header line of a CSV
// download must lie within this many bytes; a longer head is a classic file's.
constexpr std::size_t kHeadLimit = 8 * 1024;
// A JSON file is parsed whole, so a larger one is refused unparsed: the whole
// data set is a few megabytes.
constexpr std::size_t kJsonLimit = std::size_t{256} << 20;
// Exports are read in larger pieces than the classic file's blocks.
constexpr std::size_t kExportChunk = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A bad field is quoted in its message up to this many bytes.
constexpr std::size_t kQuotedLimit = 40;

constexpr const char* kNotAnExport =
    "This JSON file is not an export of the savings bond value data set";
// A month not yet published comes as an export without records.
constexpr const char* kNoValues = "This file holds no savings bond values";

// The fields of a record in the order of the classic row's columns.
struct ExportField {
    std::string_view name;
    std::string_view displayName;
};
constexpr std::size_t kFieldCount = 16;
constexpr std::array<ExportField, kFieldCount> kFields = {{
    {"series_cd", "Series Code"},
    {"redemption_year", "Redemption Year"},
    {"redemption_month", "Redemption Month"},
    {"issue_year", "Issue Year"},
    {"issue_jan_amt", "Issue Jan Amount"},
    {"issue_feb_amt", "Issue Feb Amount"},
    {"issue_mar_amt", "Issue Mar Amount"},
    {"issue_apr_amt", "Issue Apr Amount"},
    {"issue_may_amt", "Issue May Amount"},
    {"issue_jun_amt", "Issue Jun Amount"},
    {"issue_jul_amt", "Issue Jul Amount"},
    {"issue_aug_amt", "Issue Aug Amount"},
    {"issue_sep_amt", "Issue Sep Amount"},
    {"issue_oct_amt", "Issue Oct Amount"},
    {"issue_nov_amt", "Issue Nov Amount"},
    {"issue_dec_amt", "Issue Dec Amount"},
}};
enum : std::size_t { kSeries, kRedemptionYear, kRedemptionMonth, kIssueYear, kFirstAmount };

// The fields' names as the file spells them, for the messages.
using FieldNames = std::array<std::string, kFieldCount>;
// One record's field texts; nullopt for a field the record lacks.
using Cells = std::array<std::optional<std::string>, kFieldCount>;

// ---- One record to one classic row ----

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

// A series code: one letter or digit.
char Series(const std::optional<std::string>& cell, const std::string& field, std::size_t record) {
    const std::string& text = Present(cell, field, record);
    const char c = text[0];
    const bool alphanumeric =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (text.size() != 1 || !alphanumeric) Invalid(text, field, record);
    return c;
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

// The classic row (83 bytes and CR LF) of record number `record`; throws
// ExportError for its first bad field, in the order of the row's columns.
std::string ClassicRow(const Cells& cells, const FieldNames& names, std::size_t record) {
    std::string row;
    row += Series(cells[kSeries], names[kSeries], record);
    row += Year(cells[kRedemptionYear], names[kRedemptionYear], record);
    row += Month(cells[kRedemptionMonth], names[kRedemptionMonth], record);
    row += Year(cells[kIssueYear], names[kIssueYear], record);
    for (std::size_t k = kFirstAmount; k < kFieldCount; ++k) {
        row += Amount(cells[k], names[k], record);
    }
    return row + "\r\n";
}

// ---- Byte sources ----

// The bytes read ahead while recognising the input, then the rest of `file`
// (none when the read-ahead met its end). A read that failed during the
// read-ahead fails again where its bytes would have come, once; the next read
// tries the file again, as a read of the file itself would.
class ReplaySource final : public ValueSource {
public:
    ReplaySource(std::string bytes, std::size_t start, ByteSource* file, int failure = 0)
        : bytes_(std::move(bytes)), position_(start), file_(file), failure_(failure) {}

    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        if (position_ < bytes_.size()) {
            count = std::min(capacity, bytes_.size() - position_);
            std::memcpy(buffer, bytes_.data() + position_, count);
            position_ += count;
            return 0;
        }
        if (failure_ != 0) return std::exchange(failure_, 0);
        return file_ ? file_->Read(buffer, capacity, count) : 0;
    }

private:
    std::string bytes_;
    std::size_t position_;
    ByteSource* file_;
    int failure_;
};

// The records of an export as classic rows, one row per read at most. The
// first bad record ends the rows and is kept for CheckComplete, as is an
// export without records.
class ExportRows : public ValueSource {
public:
    explicit ExportRows(FieldNames names) : names_(std::move(names)) {}

    int Read(char* buffer, std::size_t capacity, std::size_t& count) final {
        count = 0;
        if (position_ == row_.size()) {
            if (ended_) return 0;
            Cells cells;
            bool found = false;
            if (const int code = NextRecord(cells, found); code != 0) return code;
            if (!found) {
                if (records_ == 0) failure_ = ExportError(kNoValues);
                ended_ = true;
                return 0;
            }
            try {
                row_ = ClassicRow(cells, names_, ++records_);
            } catch (const ExportError& failure) {
                failure_ = failure;
                ended_ = true;
                return 0;
            }
            position_ = 0;
        }
        count = std::min(capacity, row_.size() - position_);
        std::memcpy(buffer, row_.data() + position_, count);
        position_ += count;
        return 0;
    }

    void CheckComplete() override {
        if (failure_) throw *failure_;
    }

protected:
    // The fields of the next record; `found` false after the last one.
    // Returns 0 or the code of a failed read.
    virtual int NextRecord(Cells& cells, bool& found) = 0;

private:
    FieldNames names_;
    std::string row_;
    std::size_t position_ = 0;
    std::size_t records_ = 0;
    bool ended_ = false;
    std::optional<ExportError> failure_;
};

// ---- JSON ----

class JsonRows final : public ExportRows {
public:
    explicit JsonRows(nlohmann::json document)
        : ExportRows(Names()), document_(std::move(document)), data_(document_.at("data")) {}

protected:
    int NextRecord(Cells& cells, bool& found) override {
        found = next_ < data_.size();
        if (!found) return 0;
        // A record that is not an object has none of the fields.
        const nlohmann::json& record = data_[next_++];
        if (!record.is_object()) return 0;
        for (std::size_t k = 0; k < kFieldCount; ++k) {
            const auto value = record.find(kFields[k].name);
            if (value == record.end()) continue;
            // The answer holds strings; null has no text, and any other
            // value is judged by its JSON text.
            if (value->is_string()) {
                cells[k] = value->get<std::string>();
            } else if (value->is_null()) {
                cells[k] = std::string();
            } else {
                cells[k] = value->dump();
            }
        }
        return 0;
    }

private:
    static FieldNames Names() {
        FieldNames names;
        for (std::size_t k = 0; k < kFieldCount; ++k) names[k] = kFields[k].name;
        return names;
    }

    nlohmann::json document_;
    const nlohmann::json& data_;
    std::size_t next_ = 0;
};

// An answer that is one page of a larger result would price only part of
// the bonds; it is refused before any line is written.
void RefuseOnePage(const nlohmann::json& document) {
    const std::size_t held = document.at("data").size();
    std::optional<std::uint64_t> total;
    if (const auto meta = document.find("meta"); meta != document.end() && meta->is_object()) {
        const auto count = meta->find("total-count");
        if (count != meta->end() && count->is_number_unsigned()) {
            total = count->get<std::uint64_t>();
        }
    }
    bool more = false;
    if (const auto links = document.find("links"); links != document.end() && links->is_object()) {
        const auto next = links->find("next");
        more = next != links->end() && !next->is_null() &&
               !(next->is_string() && next->get_ref<const std::string&>().empty());
    }
    if (total && *total > held) {
        throw ExportError("This file holds " + std::to_string(held) + " of " +
                          std::to_string(*total) + " records; download the whole data set");
    }
    if (more) {
        throw ExportError("This file holds one page of " + std::to_string(held) +
                          " records; download the whole data set");
    }
}

// ---- CSV ----

// RFC 4180 records from a byte source: cells separated by `separator` (an
// export's is a comma), records by CR LF, LF or CR; a cell that starts with a
// quote runs to the closing quote, line ends and separators included, with ""
// for a quote. Lenient where the RFC is strict: bytes after a closing quote
// join the cell, a quote inside an unquoted cell is a plain byte, and an open
// quote ends with the input.
class CsvReader {
public:
    explicit CsvReader(std::unique_ptr<ByteSource> source, char separator = ',')
        : source_(std::move(source)), buffer_(kExportChunk), separator_(separator) {}

    // The cells of the next record, blank lines passed over; `found` false at
    // the end. Returns 0 or the code of a failed read.
    int Next(std::vector<std::string>& cells, bool& found) {
        cells.clear();
        found = false;
        char c = 0;
        bool have = false;
        for (;;) {
            if (const int code = Peek(c, have); code != 0 || !have) return code;
            if (c != '\r' && c != '\n') break;
            ++position_;
        }
        found = true;
        cells.emplace_back();
        bool quoted = false;    // within a quoted stretch
        bool cellStart = true;  // nothing of the cell read yet
        for (;;) {
            if (const int code = Peek(c, have); code != 0 || !have) return code;
            ++position_;
            if (quoted) {
                if (c != '"') {
                    cells.back() += c;
                    continue;
                }
                if (const int code = Peek(c, have); code != 0) return code;
                if (have && c == '"') {
                    ++position_;
                    cells.back() += '"';
                } else {
                    quoted = false;
                }
            } else if (c == '"' && cellStart) {
                quoted = true;
                cellStart = false;
            } else if (c == separator_) {
                cells.emplace_back();
                cellStart = true;
            } else if (c == '\n') {
                return 0;
            } else if (c == '\r') {
                if (const int code = Peek(c, have); code != 0) return code;
                if (have && c == '\n') ++position_;
                return 0;
            } else {
                cells.back() += c;
                cellStart = false;
            }
        }
    }

private:
    int Peek(char& c, bool& have) {
        have = false;
        if (position_ == count_) {
            if (ended_) return 0;
            std::size_t received = 0;
            if (const int code = source_->Read(buffer_.data(), buffer_.size(), received)) {
                return code;
            }
            position_ = 0;
            count_ = received;
            if (received == 0) {
                ended_ = true;
                return 0;
            }
        }
        c = buffer_[position_];
        have = true;
        return 0;
    }

    std::unique_ptr<ByteSource> source_;
    std::vector<char> buffer_;
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
    char separator_;
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class CsvRows final : public ExportRows {
public:
    CsvRows(FieldNames names, std::array<std::size_t, kFieldCount> columns,
            std::unique_ptr<ByteSource> records)
        : ExportRows(std::move(names)), columns_(columns), csv_(std::move(records)) {}

protected:
    int NextRecord(Cells& cells, bool& found) override {
        if (const int code = csv_.Next(record_, found); code != 0 || !found) return code;
        // A short record lacks the fields beyond its last cell.
        for (std::size_t k = 0; k < kFieldCount; ++k) {
            if (columns_[k] < record_.size()) cells[k] = std::move(record_[columns_[k]]);
        }
        return 0;
    }

private:
    std::array<std::size_t, kFieldCount> columns_;
    CsvReader csv_;
    std::vector<std::string> record_;
};

// ---- Recognition ----

// The beginning of the input, read as recognition needs it and kept for
// whichever reader takes over. Nothing is read after a failed read.
class Head {
public:
    explicit Head(ByteSource& file) : file_(file) {}

    // The byte at `index`, reading pieces of `piece` bytes until it is there;
    // false when the file ends or a read fails before it.
    bool At(std::size_t index, char& byte, std::size_t piece = ValueFileReader::kBlockSize) {
        while (index >= bytes_.size()) {
            if (ended_ || failure_ != 0) return false;
            const std::size_t size = bytes_.size();
            bytes_.resize(size + piece);
            std::size_t received = 0;
            failure_ = file_.Read(bytes_.data() + size, piece, received);
            bytes_.resize(failure_ == 0 ? size + received : size);
            ended_ = failure_ == 0 && received == 0;
        }
        byte = bytes_[index];
        return true;
    }

    bool Is(std::size_t index, char expected) {
        char byte = 0;
        return At(index, byte) && byte == expected;
    }

    const std::string& Bytes() const noexcept { return bytes_; }
    int Failure() const noexcept { return failure_; }

    // What comes from `start` on: the bytes read here, then the rest of the file.
    std::unique_ptr<ValueSource> Replay(std::size_t start) {
        ByteSource* rest = ended_ ? nullptr : &file_;
        return std::make_unique<ReplaySource>(std::move(bytes_), start, rest, failure_);
    }

private:
    ByteSource& file_;
    std::string bytes_;
    bool ended_ = false;
    int failure_ = 0;
};

// The rows of a JSON input, which is read whole; anything but an export of
// the data set is refused.
std::unique_ptr<ValueSource> JsonExport(Head& head, std::size_t start) {
    char byte = 0;
    const bool tooLarge = head.At(kJsonLimit, byte, kExportChunk);
    if (head.Failure() != 0) throw FileIoError(head.Failure());
    if (tooLarge) throw ExportError(kNotAnExport);
    const std::string& bytes = head.Bytes();
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(bytes.begin() + static_cast<long>(start), bytes.end());
    } catch (const nlohmann::json::parse_error& error) {
        // The parser counts bytes from 1, and one past the last when the
        // input ended early: a download cut off.
        const std::size_t at = start + error.byte;
        throw ExportError(std::string("This JSON file is ") +
                          (at > bytes.size() ? "cut off" : "damaged") + " at byte " +
                          std::to_string(at) + "; download it again");
    }
    const auto data = document.find("data");
    if (!document.is_object() || data == document.end() || !data->is_array()) {
        throw ExportError(kNotAnExport);
    }
    RefuseOnePage(document);
    return std::make_unique<JsonRows>(std::move(document));
}

// Whether the header `line`, split at `separator`, names every column a row
// needs; then `names` and `columns` tell how and where.
bool FindColumns(const std::string& line, char separator, FieldNames& names,
                 std::array<std::size_t, kFieldCount>& columns) {
    CsvReader reader(std::make_unique<ReplaySource>(line, 0, nullptr), separator);
    std::vector<std::string> header;
    bool found = false;
    reader.Next(header, found);
    for (std::size_t k = 0; k < kFieldCount; ++k) {
        const auto column =
            std::find_if(header.begin(), header.end(), [&](const std::string& cell) {
                const std::string_view name = TrimBlanks(cell);
                return SameNameIgnoringCase(name, kFields[k].name) ||
                       SameNameIgnoringCase(name, kFields[k].displayName);
            });
        if (column == header.end()) return false;
        names[k] = TrimBlanks(*column);
        columns[k] = static_cast<std::size_t>(column - header.begin());
    }
    return true;
}

std::unique_ptr<ValueSource> CsvExport(Head& head, std::size_t start) {
    // A Ctrl-Z ends a classic file's data, and its reader never reads past it.
    std::size_t end = start;
    char byte = 0;
    while (head.At(end, byte) && byte != '\r' && byte != '\n') {
        if (end - start == kHeadLimit || byte == ValueFileReader::kCtrlZ) return nullptr;
        ++end;
    }
    if (head.Failure() != 0) return nullptr;
    const std::string line = head.Bytes().substr(start, end - start);
    FieldNames names;
    std::array<std::size_t, kFieldCount> columns{};
    if (FindColumns(line, ',', names, columns)) {
        // The header's line end reads as a blank line before the first record.
        return std::make_unique<CsvRows>(std::move(names), columns, head.Replay(end));
    }
    // A download saved again by a spreadsheet set up for another separator.
    constexpr std::array<std::pair<char, const char*>, 3> kOtherSeparators = {{
        {';', "semicolons"},
        {'\t', "tabs"},
        {'|', "vertical bars"},
    }};
    for (const auto& [separator, separators] : kOtherSeparators) {
        if (FindColumns(line, separator, names, columns)) {
            throw ExportError(std::string("This CSV file separates its columns with ") +
                              separators + " instead of commas; download it again as CSV");
        }
    }
    return nullptr;
}

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether `bytes`, the start of an input, can be the start of a value file's
// first row: any series byte, then up to ten digits of its head.
bool CanBeginARow(std::string_view bytes) {
    constexpr std::size_t kHeadDigits = 10;
    if (bytes.empty()) return true;
    const std::string_view head = bytes.substr(1, kHeadDigits);
    return std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::unique_ptr<ValueSource> RecognizeValueFile(ByteSource& file) {
    Head head(file);
    std::size_t start = 0;
    if (head.Is(0, kByteOrderMark[0]) && head.Is(1, kByteOrderMark[1]) &&
        head.Is(2, kByteOrderMark[2])) {
        start = kByteOrderMark.size();
    }
    std::size_t first = start;
    char byte = 0;
    while (first - start < kHeadLimit && head.At(first, byte) && IsJsonBlank(byte)) ++first;
    // No value file's row begins with either.
    if (head.Is(first, '{') || head.Is(first, '[')) return JsonExport(head, start);

    if (auto rows = CsvExport(head, start)) return rows;
    // A read that failed before the input could be told apart is reported now,
    // unless what was read can begin a value file's row (a series byte, then
    // the digits of the years and month); there the classic reader meets the
    // failure at the same byte as ever. Replaying a cut-off header instead
    // would report its words as bad values.
    if (head.Failure() != 0 && (start > 0 || !CanBeginARow(head.Bytes()))) {
        throw FileIoError(head.Failure());
    }
    return head.Replay(0);
}

}  // namespace marrowick
