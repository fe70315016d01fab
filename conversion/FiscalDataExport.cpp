// Telling a Fiscal Data export from a classic value file, and the rows of a
// JSON or CSV export; the bytes read ahead are replayed to a classic reader.
#include "conversion/FiscalDataExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/CsvReader.h"
#include "conversion/ExportRecord.h"
#include "conversion/JsonExportReader.h"
#include "conversion/ReadBuffer.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {
namespace {

// The blanks before a JSON file's "{" or "[" and the header line of a CSV
// download must lie within this many bytes; a longer head is a classic file's.
constexpr std::size_t kHeadLimit = 8 * 1024;
// The whole data set is about 22 MB of JSON; a file ten times larger is no
// export of it.
constexpr std::size_t kJsonLimit = std::size_t{256} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What to download instead of a file that is not the data set.
#define MARROWICK_DOWNLOAD_THE_DATA_SET \
    "download that data set as JSON or CSV from fiscaldata.treasury.gov"
constexpr const char* kJsonNotTheDataSet =
    "This JSON file is not the Savings Bonds Value Files data "
    "set; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kCsvNotTheDataSet =
    "This CSV file is not the Savings Bonds Value Files data set; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kMarkup =
    "This file is XML or a web page, not the Savings Bonds Value Files data "
    "set; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kTooDeep =
    "This JSON file nests its values deeper than the Savings Bonds Value Files data set "
    "does; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kTooLong =
    "This JSON file holds a value of more than 1 MiB, which the Savings Bonds Value Files "
    "data set never does; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kWithoutValues =
    "This JSON file runs for more than 1 MiB without a value, which the Savings Bonds Value "
    "Files data set never does; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kJsonTooLarge =
    "This JSON file is larger than 256 MiB, which the Savings Bonds Value Files data set "
    "never is; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kCsvHeaderTooLong =
    "This CSV file's first line is longer than 8 KiB, which the header of the Savings Bonds "
    "Value Files data set never is; " MARROWICK_DOWNLOAD_THE_DATA_SET;
constexpr const char* kCsvTooLong =
    "This CSV file holds a record of more than 1 MiB or 1024 columns, which the Savings Bonds "
    "Value Files data set never does; " MARROWICK_DOWNLOAD_THE_DATA_SET;
#undef MARROWICK_DOWNLOAD_THE_DATA_SET

// A first record with fewer of the data set's fields than this is a record
// of another data set.
constexpr std::size_t kFewestFields = kExportFieldCount / 2;

using ColumnPlaces = std::array<std::size_t, kRecordFieldCount>;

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

// The rows of a JSON export, made while the text was read (the members that
// say whether the export is whole may come after the records), up to the
// first bad record, whose failure then follows them.
class JsonRows final : public ExportRows {
  public:
    JsonRows(std::string rows, std::optional<ExportError> failure)
        : rows_(std::move(rows)), failure_(std::move(failure)) {}

  protected:
    int NextRow(std::string& row, bool& found) override {
        found = next_ < rows_.size();
        if (found) {
            const std::size_t end = rows_.find('\n', next_) + 1;
            row.assign(rows_, next_, end - next_);
            next_ = end;
        } else if (failure_) {
            throw *failure_;
        }
        return 0;
    }

  private:
    std::string rows_;
    std::size_t next_ = 0;
    std::optional<ExportError> failure_;
};

// An answer that is one page of a larger result would price only part of
// the bonds; it is refused before any line is written.
void RefuseOnePage(const JsonExportShape& shape, std::size_t held) {
    if (shape.totalCount && *shape.totalCount > held) {
        throw ExportError("This file holds " + std::to_string(held) + " of " +
                          std::to_string(*shape.totalCount) +
                          " records; download the whole data set");
    }
    if (shape.nextPage) {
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
        : rules_(std::move(names)),
          columns_(columns),
          records_(std::move(records)),
          csv_(*records_) {}

  protected:
    int NextRow(std::string& row, bool& found) override {
        if (const int code = csv_.Next(record_, found); code != 0 || !found) return code;
        if (csv_.Overlong()) throw ExportError(kCsvTooLong);
        // A short record lacks the fields beyond its last cell.
        ExportCells cells;
        for (std::size_t k = 0; k < kRecordFieldCount; ++k) {
            if (columns_[k] < record_.size()) cells[k] = CellText(record_[columns_[k]]);
        }
        row = rules_.Row(cells);
        return 0;
    }

  private:
    ExportRowRules rules_;
    ColumnPlaces columns_;
    std::unique_ptr<ByteSource> records_;
    CsvReader csv_;
    std::vector<std::string> record_;
};

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether `bytes`, the start of an input, can be the start of a value file's
// first row: any series byte but a line end, then up to ten digits of its
// head. A line end first is a blank row, which the classic reader ends at
// before it reads any further.
bool CanBeginARow(std::string_view bytes) {
    constexpr std::size_t kHeadDigits = 10;
    if (bytes.empty()) return true;
    if (bytes[0] == '\r' || bytes[0] == '\n') return false;
    const std::string_view head = bytes.substr(1, kHeadDigits);
    return std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

// The rows of a JSON input, read as a stream; anything but an export of the
// data set is refused.
std::unique_ptr<ValueSource> JsonExport(Head& head, std::size_t start) {
    if (head.Failure() != 0) throw FileIoError(head.Failure());
    ExportRowRules rules(DataSetFieldNames());
    std::string rows;
    std::optional<ExportError> failure;
    std::size_t held = 0;
    const auto record = [&](const ExportCells& cells) {
        ++held;
        // Past the first bad record only the count goes on.
        if (failure) return;
        const auto fields = static_cast<std::size_t>(
            std::count_if(cells.begin(), cells.begin() + kExportFieldCount,
                          [](const std::optional<std::string>& cell) { return cell.has_value(); }));
        if (held == 1 && fields < kFewestFields) {
            failure = ExportError(kJsonNotTheDataSet);
            return;
        }
        try {
            rows += rules.Row(cells);
        } catch (const ExportError& bad) {
            failure = bad;
        }
    };
    const std::unique_ptr<ValueSource> text = head.Replay(start);
    JsonExportShape shape;
    try {
        shape = ReadJsonExport(*text, kJsonLimit - start, record);
    } catch (const JsonExportProblem& problem) {
        using Kind = JsonExportProblem::Kind;
        const std::string at = std::to_string(start + problem.byte);
        switch (problem.kind) {
            case Kind::CutOff:
                throw ExportError("This JSON file is cut off at byte " + at +
                                  "; download it again");
            case Kind::Damaged:
                throw ExportError("This JSON file is damaged at byte " + at +
                                  "; download it again");
            case Kind::TooDeep:
                throw ExportError(kTooDeep);
            case Kind::TooLong:
                throw ExportError(kTooLong);
            case Kind::WithoutValues:
                throw ExportError(kWithoutValues);
            case Kind::TooLarge:
                throw ExportError(kJsonTooLarge);
            case Kind::OutOfRange:
                break;
        }
        // Well formed but beyond what any export holds.
        throw ExportError(kJsonNotTheDataSet);
    }
    if (!shape.hasData) throw ExportError(kJsonNotTheDataSet);
    RefuseOnePage(shape, held);
    return std::make_unique<JsonRows>(std::move(rows), std::move(failure));
}

// Whether the header `line`, split at `separator`, names every column a row
// needs; then `names` and `columns` tell how and where (past the header's
// end for a column it lacks that a row does not need).
bool FindColumns(const std::string& line, char separator, ExportFieldNames& names,
                 ColumnPlaces& columns) {
    ReplaySource bytes(line, 0, nullptr);
    CsvReader reader(bytes, separator);
    std::vector<std::string> header;
    bool found = false;
    reader.Next(header, found);
    for (std::size_t k = 0; k < kRecordFieldCount; ++k) {
        const auto column =
            std::find_if(header.begin(), header.end(), [&](const std::string& cell) {
                const std::string_view name = TrimBlanks(cell);
                return SameNameIgnoringCase(name, kRecordFields[k].name) ||
                       SameNameIgnoringCase(name, kRecordFields[k].displayName);
            });
        if (column == header.end() && k < kExportFieldCount) return false;
        names[k] = column == header.end() ? kRecordFields[k].name : TrimBlanks(*column);
        columns[k] = static_cast<std::size_t>(column - header.begin());
    }
    return true;
}

std::unique_ptr<ValueSource> CsvExport(Head& head, std::size_t start) {
    // A Ctrl-Z ends a classic file's data, and its reader never reads past it.
    std::size_t end = start;
    char byte = 0;
    while (head.At(end, byte) && byte != '\r' && byte != '\n') {
        if (byte == ValueFileReader::kCtrlZ) return nullptr;
        if (end - start == kHeadLimit) {
            // Columns named beyond any header of the data set; a value file's
            // row never holds a comma in its head.
            const std::string_view line = std::string_view(head.Bytes()).substr(start, kHeadLimit);
            if (line.find(',') != std::string_view::npos && !CanBeginARow(line)) {
                throw ExportError(kCsvHeaderTooLong);
            }
            return nullptr;
        }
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
    // Columns named, but not the data set's: a download of another data set.
    // A value file's row never holds a comma in its head.
    if (line.find(',') != std::string::npos && !CanBeginARow(line)) {
        throw ExportError(kCsvNotTheDataSet);
    }
    return nullptr;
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
    // The site's XML download, or a web page saved in place of a download;
    // "<" and the digits of a row's head would be a value file's.
    if (char last = 0; head.Is(first, '<') && (head.At(first + 10, last) || head.Failure() == 0) &&
                       !CanBeginARow(std::string_view(head.Bytes()).substr(first))) {
        throw ExportError(kMarkup);
    }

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
