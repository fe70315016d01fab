// Telling a Fiscal Data export from a classic value file, and the rows of a
// JSON or CSV export; the bytes read ahead are replayed to a classic reader.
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

#include "conversion/CsvReader.h"
#include "conversion/ExportRecord.h"
#include "conversion/ReadBuffer.h"

namespace marrowick {
namespace {

// The blanks before a JSON file's "{" or "[" and the header line of a CSV
// download must lie within this many bytes; a longer head is a classic file's.
constexpr std::size_t kHeadLimit = 8 * 1024;
// A JSON file is parsed whole, so a larger one is refused unparsed: the whole
// data set is a few megabytes.
constexpr std::size_t kJsonLimit = std::size_t{256} << 20;
// A JSON file is read in larger pieces than the classic file's blocks.
constexpr std::size_t kJsonPiece = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kNotAnExport =
    "This JSON file is not an export of the savings bond value data set";

using ColumnPlaces = std::array<std::size_t, kExportFieldCount>;

// ---- The bytes read ahead ----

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

// ---- JSON ----

class JsonRows final : public ExportRows {
  public:
    explicit JsonRows(nlohmann::json document)
        : ExportRows(Names()), document_(std::move(document)), data_(document_.at("data")) {}

  protected:
    int NextRecord(ExportCells& cells, bool& found) override {
        found = next_ < data_.size();
        if (!found) return 0;
        // A record that is not an object has none of the fields.
        const nlohmann::json& record = data_[next_++];
        if (!record.is_object()) return 0;
        for (std::size_t k = 0; k < kExportFieldCount; ++k) {
            const auto value = record.find(kExportFields[k].name);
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
    static ExportFieldNames Names() {
        ExportFieldNames names;
        for (std::size_t k = 0; k < kExportFieldCount; ++k) names[k] = kExportFields[k].name;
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

// The records of a CSV export, each field from the column that names it.
class CsvRows final : public ExportRows {
  public:
    CsvRows(ExportFieldNames names, ColumnPlaces columns, std::unique_ptr<ByteSource> records)
        : ExportRows(std::move(names)),
          columns_(columns),
          records_(std::move(records)),
          csv_(*records_) {}

  protected:
    int NextRecord(ExportCells& cells, bool& found) override {
        if (const int code = csv_.Next(record_, found); code != 0 || !found) return code;
        // A short record lacks the fields beyond its last cell.
        for (std::size_t k = 0; k < kExportFieldCount; ++k) {
            if (columns_[k] < record_.size()) cells[k] = std::move(record_[columns_[k]]);
        }
        return 0;
    }

  private:
    ColumnPlaces columns_;
    std::unique_ptr<ByteSource> records_;
    CsvReader csv_;
    std::vector<std::string> record_;
};

// ---- Recognition ----

// The beginning of the input, read as recognition needs it and kept for
// whichever reader takes over. Nothing is read after a failed read.
class Head {
  public:
    explicit Head(ByteSource& file) noexcept : file_(file), bytes_(file) {}

    // The byte at `index`, reading pieces of `piece` bytes until it is there;
    // false when the file ends or a read fails before it.
    bool At(std::size_t index, char& byte, std::size_t piece = ValueFileReader::kBlockSize) {
        bool held = index < bytes_.Size();
        if (!held && failure_ == 0) failure_ = bytes_.Reach(index, piece, held);
        if (held) byte = bytes_[index];
        return held;
    }

    bool Is(std::size_t index, char expected) {
        char byte = 0;
        return At(index, byte) && byte == expected;
    }

    const std::string& Bytes() const noexcept { return bytes_.Bytes(); }
    int Failure() const noexcept { return failure_; }

    // What comes from `start` on: the bytes read here, then the rest of the file.
    std::unique_ptr<ValueSource> Replay(std::size_t start) {
        ByteSource* rest = bytes_.Ended() ? nullptr : &file_;
        return std::make_unique<ReplaySource>(bytes_.Take(), start, rest, failure_);
    }

  private:
    ByteSource& file_;
    ReadBuffer bytes_;
    int failure_ = 0;  // a failed read ends the read-ahead
};

// The rows of a JSON input, which is read whole; anything but an export of
// the data set is refused.
std::unique_ptr<ValueSource> JsonExport(Head& head, std::size_t start) {
    char byte = 0;
    const bool tooLarge = head.At(kJsonLimit, byte, kJsonPiece);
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
    } catch (const nlohmann::json::exception&) {
        // Well formed but beyond what the parser holds, such as a number
        // past a double's range: no export of the data set looks like that.
        throw ExportError(kNotAnExport);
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
bool FindColumns(const std::string& line, char separator, ExportFieldNames& names,
                 ColumnPlaces& columns) {
    ReplaySource bytes(line, 0, nullptr);
    CsvReader reader(bytes, separator);
    std::vector<std::string> header;
    bool found = false;
    reader.Next(header, found);
    for (std::size_t k = 0; k < kExportFieldCount; ++k) {
        const auto column =
            std::find_if(header.begin(), header.end(), [&](const std::string& cell) {
                const std::string_view name = TrimBlanks(cell);
                return SameNameIgnoringCase(name, kExportFields[k].name) ||
                       SameNameIgnoringCase(name, kExportFields[k].displayName);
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
    ExportFieldNames names;
    ColumnPlaces columns{};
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
