// The records of a CSV file, cell by cell, as an export's download or a
// spreadsheet writes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/ReadBuffer.h"

namespace marrowick {

// RFC 4180 records from a byte source: cells separated by `separator` (an
// export's is a comma), records by CR LF, LF or CR; a cell that starts with a
// quote runs to the closing quote, line ends and separators included, with ""
// for a quote. Lenient where the RFC is strict: bytes after a closing quote
// join the cell, a quote inside an unquoted cell is a plain byte, and an open
// quote ends with the input.
class CsvReader {
  public:
    // Larger than the classic file's blocks: an export is read in fewer reads.
    static constexpr std::size_t kPiece = 64 * 1024;
    // No record of an export comes near these; a record past one is not read
    // further, so what a record holds stays bounded.
    static constexpr std::size_t kRecordLimit = std::size_t{1} << 20;  // bytes
    static constexpr std::size_t kCellCountLimit = 1024;

    // `source` must outlive the reader.
    explicit CsvReader(ByteSource& source, char separator = ',') noexcept
        : buffer_(source), separator_(separator) {}

    // The cells of the next record, blank lines passed over; `found` false at
    // the end. Returns 0 or the code of a failed read; the next call reads again.
    // A record past a limit above ends there with Overlong() true.
    int Next(std::vector<std::string>& cells, bool& found);
    bool Overlong() const noexcept { return overlong_; }
    // The line the last record began on, counted from 1 (a line ends with
    // CR LF, LF or CR, inside a quoted cell too).
    std::size_t Line() const noexcept { return recordLine_; }

  private:
    // The byte at the position, `have` false at the end.
    int Peek(char& c, bool& have) {
        if (position_ < count_) {
            c = bytes_[position_];
            have = true;
            return 0;
        }
        return Refill(c, have);
    }
    // Peek once the bytes held are used up: they are dropped, and the next
    // piece is read in their place.
    int Refill(char& c, bool& have);
    // Passes the byte at the position, counting the line ends passed.
    void Take(char c) noexcept {
        ++position_;
        if (c == '\r' || (c == '\n' && !afterCr_)) ++lineEnds_;
        afterCr_ = c == '\r';
    }

    ReadBuffer buffer_;
    // What buffer_ holds, kept here for the byte-by-byte reading above.
    const char* bytes_ = nullptr;
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    char separator_;
    bool overlong_ = false;
    std::size_t lineEnds_ = 0;  // passed so far
    bool afterCr_ = false;      // the byte passed last was a CR
    std::size_t recordLine_ = 0;
};

// A CSV field as written: quoted when it holds the separator, a quote or a
// line end, its quotes doubled.
std::string CsvField(std::string_view text, char separator = ',');

}  // namespace marrowick
