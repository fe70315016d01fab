#pragma once

// Reads the rows of a value file, field by field, through a 128-byte block.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/ByteSource.h"
#include "conversion/PendingIoCode.h"
#include "conversion/RedemptionRecord.h"

namespace marrowick {

// Reads the value file byte by byte through a 128-byte block. CR ends a line
// (with an LF after it, or alone); a Ctrl-Z or the physical end ends the data
// and is never passed. A failed block read records its code in `pending` and
// reads as the end of the data, without marking it: the next read tries again.
//
// A row of the usual shape (83 bytes without a CR or a Ctrl-Z, then CR LF)
// is taken whole: where its bytes run past the block, the next block is read
// at the row's start behind the bytes not yet taken, which is the read that
// reading it field by field would make within the row; a failure of that
// read is kept until the fields reach it. Every other row is read field by
// field, so the rows, the failures and the reads are the same either way.
class ValueFileReader {
  public:
    static constexpr std::size_t kBlockSize = 128;
    static constexpr char kCtrlZ = 26;

    ValueFileReader(ByteSource& source, PendingIoCode& pending) noexcept
        : source_(source), pending_(pending) {}

    // True when no data is left; consumes nothing.
    bool AtEndOfData();
    // The next byte, consumed; Ctrl-Z (not consumed) at the end of the data.
    char NextChar();
    // Up to `maxLength` bytes, stopping before a CR or the end of the data.
    std::string NextField(std::size_t maxLength);
    // Passes the rest of the line and its line end: CR, CR LF, or an LF alone.
    void SkipToNextLine();

    // Fills the series and the three head fields, checking after each read.
    // A line that starts with its line end (CR, CR LF or LF) is a blank row:
    // its series is that CR or LF, its line end is passed, and every field
    // of the row, the month values included, is empty. Throws
    // TruncatedFileError when the end of the data cuts a field short, and
    // DamagedRowError when the line ends inside a field.
    void ReadRecordHead(RedemptionRecord& record);
    // Fills and returns month value `month` (1 to 12) after its check; the
    // twelfth also passes the rest of the line. "NO PAY" and six blanks read
    // as "0", and so does every field after the line has ended at a field's
    // boundary: the Treasury's older files leave off the blank fields at the
    // end of a row. Throws TruncatedFileError when the end of the data cuts
    // the value short, and DamagedRowError when the line ends inside it: a
    // cut value would otherwise give a wrong price.
    std::string_view ReadMonthValue(RedemptionRecord& record, int month) {
        // A row taken whole holds its values already.
        if (wholeRow_) {
            wholeRow_ = month != 12;
            return record.monthValues[static_cast<std::size_t>(month - 1)];
        }
        return ReadMonthValueField(record, month);
    }

    // The line of the row last begun by ReadRecordHead, counted from 1.
    std::size_t Line() const noexcept { return line_; }

  private:
    // The bytes of a row of the usual shape: series, value year and month,
    // issue year, twelve values, then CR LF.
    static constexpr std::size_t kRowFields = 1 + 4 + 2 + 4 + 12 * 6;
    // The bytes a read ahead moves to the front of the block: more than the
    // bytes not yet taken, which are fewer than a row's.
    static constexpr std::size_t kRowMove = 96;

    // Fills `record` from a row of the usual shape at the position and passes
    // it; false, having taken nothing, for any other row.
    bool ReadWholeRow(RedemptionRecord& record);
    // Reads the next block behind the bytes not yet taken; false at the end
    // of the data or when the read fails, its code kept for Peek.
    bool ReadAhead();
    // ReadMonthValue for a row read field by field.
    std::string_view ReadMonthValueField(RedemptionRecord& record, int month);
    // NextField into `field`, which it replaces.
    void ReadField(std::size_t maxLength, std::string& field);
    // ReadField of `Length` bytes; true when they were taken whole from the
    // block, without a read, a CR or a Ctrl-Z.
    template <std::size_t Length>
    bool ReadFixedField(std::string& field);
    // A head field of `Length` bytes, read and checked.
    template <std::size_t Length>
    void ReadHeadField(std::string& field);
    // Right after a field read: whether the end of the data, not a line end
    // or a failed read, stopped the field before its full length. Reads nothing.
    bool CutByEnd(const std::string& field, std::size_t length) const noexcept;
    // Right after a field read: whether the line's CR stopped it.
    bool StoppedAtLineEnd() const noexcept;
    // The byte at the position, reading the next block when the block is
    // used up; false at the end of the data or after a failed read.
    bool Peek(char& byte);

    ByteSource& source_;
    PendingIoCode& pending_;
    // The block, after the bytes of the one before not yet taken when a
    // row's start reads ahead (fewer than a row's bytes); room behind two
    // blocks for the fixed move of those bytes.
    std::array<char, 2 * kBlockSize + kRowMove> block_{};
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    bool endOfFile_ = false;
    int keptFailure_ = 0;    // the code of a failed read ahead, not yet met
    bool blankRow_ = false;  // the row being read is a blank line
    bool wholeRow_ = false;  // the row being read was taken whole
    std::size_t line_ = 0;   // the line of the row being read, from 1
    std::string field_;      // a month value read field by field
};

}  // namespace marrowick
