// A Fiscal Data export's record: its fields, and the classic rows that an
// export's records stand for, by the rules for each field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "conversion/ByteSource.h"
#include "conversion/Failures.h"

namespace marrowick {

// A field by its name in the data set and its display name on the website.
struct ExportField {
    std::string_view name;
    std::string_view displayName;
};
// The fields a classic row is made of, in the order of its columns, then
// the two that place a record in the data set.
inline constexpr std::size_t kExportFieldCount = 16;
inline constexpr std::size_t kRecordFieldCount = kExportFieldCount + 2;
inline constexpr std::array<ExportField, kRecordFieldCount> kRecordFields = {{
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
    {"redemp_period", "Redemption Period"},
    {"src_line_nbr", "Source Line Number"},
}};
// The fields by their place in kRecordFields.
enum RecordField : std::size_t {
    kSeries,
    kRedemptionYear,
    kRedemptionMonth,
    kIssueYear,
    kFirstAmount,
    kPeriod = kExportFieldCount,
    kLineNumber,
};

// A field's text is kept up to this many bytes: every field of the data set
// is far shorter, and a longer one is refused and quoted cut short anyway.
inline constexpr std::size_t kCellLimit = 64;

// `text` as a record keeps it: whole up to kCellLimit bytes; a longer one
// cut (never inside a UTF-8 sequence) and ended with "...", which no field's
// rule accepts, so that the cut text is refused as the whole one is.
std::string CellText(std::string_view text);

// The fields' names as the file spells them, for the messages.
using ExportFieldNames = std::array<std::string, kRecordFieldCount>;
// One record's field texts; nullopt for a field the record lacks.
using ExportCells = std::array<std::optional<std::string>, kRecordFieldCount>;

// The names of the data set's own fields.
ExportFieldNames DataSetFieldNames();

// The record rules of one export: each record in turn becomes the classic
// row it stands for (83 bytes and CR LF), or the reason it cannot.
class ExportRowRules {
  public:
    explicit ExportRowRules(ExportFieldNames names) : names_(std::move(names)) {}

    // The row of the next record. Throws ExportError for its first bad field
    // (in the order of the row's columns), and for a record that holds the
    // same period, series and issue year as an earlier one.
    std::string Row(const ExportCells& cells);
    // The records seen so far.
    std::size_t Records() const noexcept { return records_; }

  private:
    ExportFieldNames names_;
    std::size_t records_ = 0;
    // Period, series and issue year of every row so far, with its record number.
    std::unordered_map<std::uint64_t, std::size_t> seen_;
};

// The records of an export as classic rows, one row per read at most. The
// first bad record ends the rows and is kept for CheckComplete, as is an
// export without records.
class ExportRows : public ValueSource {
  public:
    int Read(char* buffer, std::size_t capacity, std::size_t& count) final;
    void CheckComplete() override;

  protected:
    // The next record's row into `row`; `found` false after the last one.
    // Returns 0 or the code of a failed read; throws ExportError for a bad
    // record.
    virtual int NextRow(std::string& row, bool& found) = 0;

  private:
    std::string row_;
    std::size_t position_ = 0;
    std::size_t rows_ = 0;
    bool ended_ = false;
    std::optional<ExportError> failure_;
};

}  // namespace marrowick
