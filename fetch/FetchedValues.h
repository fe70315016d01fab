#pragma once

// The records of a download, kept compactly until they are checked, saved
// and converted.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/ExportRecord.h"
#include "conversion/Period.h"

namespace marrowick {

// The downloaded records, each as its fields' texts packed into one string:
// a few bytes beyond the texts themselves, where a JSON record is several
// hundred.
class FetchedValues {
  public:
    void Add(const ExportCells& cells);
    std::size_t Size() const noexcept { return records_.size(); }
    ExportCells At(std::size_t index) const;
    // Field `field` (an index of kRecordFields) of record `index`, in place;
    // nothing when the record lacks it.
    std::optional<std::string_view> Cell(std::size_t index, std::size_t field) const;

    // Puts the records in the order of their period, then of their line
    // number in the data set (src_line_nbr), whatever order they came in.
    // Records must have both fields as their texts' numbers.
    void Sort();
    // The periods of the records, oldest first, each once.
    std::vector<Period> Periods() const;

    // The classic rows that the records stand for, in their order, as a run
    // reads them: each record checked by the rules of an export's (the first
    // bad one ends the rows, and the run then fails naming it). A set
    // `cancel` ends the rows with DownloadCancelled. The values must outlive
    // the source.
    std::unique_ptr<ValueSource> Rows(const std::atomic<bool>* cancel = nullptr) const;

    // The records as one JSON document of the data set, as a whole download
    // of it reads: {"data": the records in their order, "meta": their
    // count, "links": one page, no next}. Each call starts from the first
    // byte; the values must outlive the source.
    std::unique_ptr<ByteSource> JsonText() const;

  private:
    std::vector<std::string> records_;
};

}  // namespace marrowick
