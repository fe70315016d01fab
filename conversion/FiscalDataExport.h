// Recognising a Fiscal Data export of the value data set, read as the classic
// rows its records stand for.
#pragma once

#include <memory>

#include "conversion/ByteSource.h"
#include "conversion/Failures.h"

namespace marrowick {

// Reads the beginning of the open input `file` and tells a Fiscal Data export
// from a classic value file:
// - JSON: the first byte that is not blank (after an optional UTF-8 byte-order
//   mark) is "{" or "[". The whole input, at most 256 MiB, is read as a stream
//   before the first row, keeping only the rows of its records, and must be a
//   JSON object with a "data" array; any other JSON input is refused with
//   ExportError: one that does not parse, naming the byte where it is cut off
//   or damaged (counted from 1, the byte-order mark included), one nested
//   deeper or holding longer values than an export, one that is not such an
//   object, and one whose first record has too few of the data set's fields.
// - CSV: the first line (after an optional byte-order mark, within 8 KiB)
//   names every column a row needs, by field name or display name, split by
//   commas. One that names them split by semicolons, tabs or vertical bars
//   is refused with ExportError, as is a first line with commas that names
//   other columns (another data set's download) and an input that begins
//   with "<" (XML or a web page) where a value file's row cannot begin. A
//   first line past 8 KiB with a comma, where no row of a value file could
//   begin, is refused as too long.
// Any other input comes back unchanged, block for block, the bytes read here
// first; a file whose first line ends within its first block meets exactly
// the reads it always met. Each export record becomes one classic row of 83
// bytes and CR LF; the first bad record (one that repeats the period, series
// and issue year of an earlier record among them) ends the rows, and
// CheckComplete then raises ExportError naming it, as it does for an export
// without records.
// Throws FileIoError when a read fails here, and ExportError for an input
// refused above or a JSON answer that holds only one page. `file` must
// outlive the result.
std::unique_ptr<ValueSource> RecognizeValueFile(ByteSource& file);

}  // namespace marrowick
