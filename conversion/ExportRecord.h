// A Fiscal Data export's record: its fields, and the classic rows that an
// export's records stand for, by the rules for each field.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/FiscalDataExport.h"

namespace marrowick {

// A field by its name in the data set and its display name on the website.
struct ExportField {
    std::string_view name;
    std::string_view displayName;
};
inline constexpr std::size_t kExportFieldCount = 16;
// The fields in the order of the classic row's columns.
inline constexpr std::array<ExportField, kExportFieldCount> kExportFields = {{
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

// The fields' names as the file spells them, for the messages.
using ExportFieldNames = std::array<std::string, kExportFieldCount>;
// One record's field texts; nullopt for a field the record lacks.
using ExportCells = std::array<std::optional<std::string>, kExportFieldCount>;

// The records of an export as classic rows (83 bytes and CR LF each), one row
// per read at most. The first bad record ends the rows and is kept for
// CheckComplete, as is an export without records.
class ExportRows : public ValueSource {
  public:
    explicit ExportRows(ExportFieldNames names) noexcept : names_(std::move(names)) {}

    int Read(char* buffer, std::size_t capacity, std::size_t& count) final;
    void CheckComplete() override;

  protected:
    // The fields of the next record; `found` false after the last one.
    // Returns 0 or the code of a failed read.
    virtual int NextRecord(ExportCells& cells, bool& found) = 0;

  private:
    ExportFieldNames names_;
    std::string row_;
    std::size_t position_ = 0;
    std::size_t records_ = 0;
    bool ended_ = false;
    std::optional<ExportError> failure_;
};

}  // namespace marrowick
