// Recognising a Fiscal Data export of the value data set, read as the classic
// rows its records stand for.
#pragma once

#include <memory>

#include "conversion/Failures.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {

// A Fiscal Data export that cannot be converted: a record with a missing or
// malformed field, an answer that holds only one page of the data set or no
// record at all, or a download that is damaged or not such an export.
// Its message is UTF-8, since it may quote the export's own text.
class ExportError : public ConversionFailure {
  public:
    explicit ExportError(std::string message)
        : ConversionFailure(std::move(message), MessageEncoding::Utf8) {}
};

// The bytes a run's reader consumes: the classic value file itself, or the
// classic rows that the records of a Fiscal Data export stand for.
class ValueSource : public ByteSource {
  public:
    // Raises the failure of the bad record at which an export's rows ended
    // early, or of an export without records, if any. The run calls it once
    // the reader has met the end of data.
    virtual void CheckComplete() {}
};

// Reads the beginning of the open input `file` and tells a Fiscal Data export
// from a classic value file:
// - JSON: the first byte that is not blank (after an optional UTF-8 byte-order
//   mark) is "{" or "[". The whole input, at most 256 MiB, is parsed before
//   the first row, and must be a JSON object with a "data" array; any other
//   JSON input is refused with ExportError: one that does not parse, naming
//   the byte where it is cut off or damaged (counted from 1, the byte-order
//   mark included), and one that is not such an object.
// - CSV: the first line (after an optional byte-order mark, within 8 KiB)
//   names every column a row needs, by field name or display name, split by
//   commas. One that names them split by semicolons, tabs or vertical bars
//   is refused with ExportError.
// Any other input comes back unchanged, block for block, the bytes read here
// first; a file whose first line ends within its first block meets exactly
// the reads it always met. Each export record becomes one classic row of 83
// bytes and CR LF; the first bad record ends the rows, and CheckComplete then
// raises ExportError naming it, as it does for an export without records.
// Throws FileIoError when a read fails here, and ExportError for an input
// refused above or a JSON answer that holds only one page. `file` must
// outlive the result.
std::unique_ptr<ValueSource> RecognizeValueFile(ByteSource& file);

}  // namespace marrowick
