// The downloaded records packed, put in order, and written out as JSON.
#include "fetch/FetchedValues.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "download/DownloadInterface.h"

namespace marrowick {
namespace {

// A packed record: per field one byte, 0 for a field the record lacks and
// otherwise its length + 1 (at most kCellLimit + 1), then its bytes.
static_assert(kCellLimit < 255);

ExportCells Unpack(const std::string& packed) {
    ExportCells cells;
    std::size_t at = 0;
    for (std::size_t k = 0; k < kRecordFieldCount; ++k) {
        const auto tag = static_cast<unsigned char>(packed[at++]);
        if (tag == 0) continue;
        cells[k] = packed.substr(at, tag - 1u);
        at += tag - 1u;
    }
    return cells;
}

// Field `field` of a packed record, read in place: the checks and the sort
// read two or three fields of every record, and unpacking all eighteen for
// them cost more than the conversion of the record.
std::optional<std::string_view> PackedCell(const std::string& packed, std::size_t field) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < field; ++k) {
        const auto tag = static_cast<unsigned char>(packed[at++]);
        if (tag != 0) at += tag - 1u;
    }
    const auto tag = static_cast<unsigned char>(packed[at++]);
    if (tag == 0) return std::nullopt;
    return std::string_view(packed).substr(at, tag - 1u);
}

std::uint64_t LineNumber(std::optional<std::string_view> text) {
    std::uint64_t number = 0;
    if (text) {
        for (const char c : text->substr(0, 18))
            number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

// The fields in the order of the API's answer.
constexpr std::array<std::size_t, kRecordFieldCount> kJsonOrder = {
    kPeriod,           kRedemptionYear,   kRedemptionMonth, kSeries,          kIssueYear,
    kFirstAmount,      kFirstAmount + 1,  kFirstAmount + 2, kFirstAmount + 3, kFirstAmount + 4,
    kFirstAmount + 5,  kFirstAmount + 6,  kFirstAmount + 7, kFirstAmount + 8, kFirstAmount + 9,
    kFirstAmount + 10, kFirstAmount + 11, kLineNumber,
};

void AppendJsonString(std::string& out, const std::string& text) {
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The document, produced a record at a time as it is read.
class JsonTextSource final : public ByteSource {
  public:
    explicit JsonTextSource(const FetchedValues& values) : values_(values) {
        text_ = "{\"data\":[";
    }

    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        while (count < capacity) {
            if (position_ == text_.size() && !Next()) break;
            const std::size_t n = std::min(capacity - count, text_.size() - position_);
            std::memcpy(buffer + count, text_.data() + position_, n);
            position_ += n;
            count += n;
        }
        return 0;
    }

  private:
    // The text of the next record, or of the end; false when all is read.
    bool Next() {
        text_.clear();
        position_ = 0;
        if (next_ < values_.Size()) {
            const ExportCells cells = values_.At(next_);
            if (next_++ > 0) text_ += ',';
            text_ += '{';
            bool first = true;
            for (const std::size_t k : kJsonOrder) {
                if (!cells[k]) continue;
                if (!first) text_ += ',';
                first = false;
                AppendJsonString(text_, std::string(kRecordFields[k].name));
                text_ += ':';
                AppendJsonString(text_, *cells[k]);
            }
            text_ += '}';
            return true;
        }
        if (ended_) return false;
        ended_ = true;
        const std::string count = std::to_string(values_.Size());
        const std::string page = "\"&page%5Bnumber%5D=1&page%5Bsize%5D=" + count + "\"";
        text_ = "],\"meta\":{\"count\":" + count + ",\"total-count\":" + count +
                ",\"total-pages\":1},\"links\":{\"self\":" + page + ",\"first\":" + page +
                ",\"prev\":null,\"next\":null,\"last\":" + page + "}}";
        return true;
    }

    const FetchedValues& values_;
    std::string text_;
    std::size_t position_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};

// The classic rows of the records, one per read, made as the run reads them.
class RowsOfRecords final : public ExportRows {
  public:
    RowsOfRecords(const FetchedValues& values, const std::atomic<bool>* cancel)
        : values_(values), rules_(DataSetFieldNames()), cancel_(cancel) {}

  protected:
    int NextRow(std::string& row, bool& found) override {
        // Writing a whole history takes seconds: a cancel is heard meanwhile.
        if (cancel_ != nullptr && cancel_->load()) throw DownloadCancelled();
        found = next_ < values_.Size();
        if (found) row = rules_.Row(values_.At(next_++));
        return 0;
    }

  private:
    const FetchedValues& values_;
    ExportRowRules rules_;
    const std::atomic<bool>* cancel_;
    std::size_t next_ = 0;
};

// The period of a record's redemp_period, which the download has checked.
std::optional<Period> PeriodOf(const std::string& packed) {
    return Period::Parse(PackedCell(packed, kPeriod).value_or(""));
}

}  // namespace

void FetchedValues::Add(const ExportCells& cells) {
    std::size_t size = kRecordFieldCount;
    for (const std::optional<std::string>& cell : cells) {
        if (cell) size += std::min(cell->size(), kCellLimit);
    }
    std::string packed;
    packed.reserve(size);
    for (const std::optional<std::string>& cell : cells) {
        if (!cell) {
            packed += '\0';
            continue;
        }
        // Cells come as the readers keep them, at most kCellLimit bytes:
        // only a longer one is cut (and copied).
        std::string cut;
        const std::string& text = cell->size() <= kCellLimit ? *cell : (cut = CellText(*cell));
        packed += static_cast<char>(text.size() + 1);
        packed += text;
    }
    records_.push_back(std::move(packed));
}

ExportCells FetchedValues::At(std::size_t index) const { return Unpack(records_[index]); }

std::optional<std::string_view> FetchedValues::Cell(std::size_t index, std::size_t field) const {
    return PackedCell(records_[index], field);
}

void FetchedValues::Sort() {
    struct Key {
        int period;
        std::uint64_t line;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const std::optional<Period> period = PeriodOf(records_[i]);
        keys.push_back({period ? period->Number() : 0, LineNumber(Cell(i, kLineNumber)), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.period != b.period ? a.period < b.period : a.line < b.line;
    });
    std::vector<std::string> sorted;
    sorted.reserve(records_.size());
    for (const Key& key : keys) sorted.push_back(std::move(records_[key.index]));
    records_ = std::move(sorted);
}

std::vector<Period> FetchedValues::Periods() const {
    std::vector<Period> periods;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const std::optional<Period> period = PeriodOf(records_[i]);
        if (period && (periods.empty() || periods.back() != *period)) periods.push_back(*period);
    }
    std::sort(periods.begin(), periods.end());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    return periods;
}

std::unique_ptr<ValueSource> FetchedValues::Rows(const std::atomic<bool>* cancel) const {
    return std::make_unique<RowsOfRecords>(*this, cancel);
}

std::unique_ptr<ByteSource> FetchedValues::JsonText() const {
    return std::make_unique<JsonTextSource>(*this);
}

}  // namespace marrowick
