// Reads the rows of a value file, field by field.
#include "conversion/ValueFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "conversion/SeriesTable.h"

namespace marrowick {

bool ValueFileReader::Peek(char& byte) {
    if (position_ == count_) {
        if (endOfFile_) return false;
        position_ = 0;
        count_ = 0;
        // The read ahead failed: this is where reading field by field meets it.
        if (keptFailure_ != 0) {
            pending_.Record(std::exchange(keptFailure_, 0));
            return false;
        }
        std::size_t received = 0;
        const int code = source_.Read(block_.data(), kBlockSize, received);
        if (code != 0) {
            // Not the end: the block stays empty and the next read tries again.
            pending_.Record(code);
            return false;
        }
        if (received == 0) {
            endOfFile_ = true;
            return false;
        }
        count_ = received;
    }
    byte = block_[position_];
    return byte != kCtrlZ;
}

bool ValueFileReader::AtEndOfData() {
    char byte;
    return !Peek(byte);
}

char ValueFileReader::NextChar() {
    char byte;
    if (!Peek(byte)) return kCtrlZ;
    ++position_;
    return byte;
}

std::string ValueFileReader::NextField(std::size_t maxLength) {
    std::string field;
    ReadField(maxLength, field);
    return field;
}

void ValueFileReader::ReadField(std::size_t maxLength, std::string& field) {
    // The part that the block already holds is taken at once: up to a CR or
    // a Ctrl-Z, the full length, or the end of the block, whichever is first.
    const char* const start = block_.data() + position_;
    const std::size_t available = std::min(maxLength, count_ - position_);
    std::size_t length = 0;
    while (length < available && start[length] != '\r' && start[length] != kCtrlZ) ++length;
    field.assign(start, length);
    position_ += length;
    // Stopped before a CR or a Ctrl-Z, or full: what the byte-by-byte rule
    // below would have found too, without a read.
    if (length < available || length == maxLength) return;
    // The block is used up: the rest comes byte by byte, reading the next block.
    char byte;
    while (field.size() < maxLength && Peek(byte) && byte != '\r') {
        field += byte;
        ++position_;
    }
}

namespace {

constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101u;

// The top bit of some byte of `word` set when a byte of it is below 0x20, as
// CR, LF and Ctrl-Z are and no byte of a well-formed row is; zero otherwise.
inline std::uint64_t ControlBits(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return (word - kOnes * 0x20) & ~word & (kOnes << 7);
}

// HoldsStopByte byte by byte, kept out of line: most rows never need it.
[[gnu::noinline]] bool HoldsStopByteExactly(const char* bytes, std::size_t size,
                                            bool lineFeeds) noexcept {
    return std::any_of(bytes, bytes + size, [lineFeeds](char byte) {
        return byte == '\r' || (lineFeeds && byte == '\n') || byte == ValueFileReader::kCtrlZ;
    });
}

// Whether one of `size` bytes is a CR, an LF or a Ctrl-Z; with `lineFeeds`
// false, a CR or a Ctrl-Z. Eight bytes or more are first tested for any
// control byte at all, a word at a time, the last word overlapping the one
// before it.
inline bool HoldsStopByte(const char* bytes, std::size_t size, bool lineFeeds) noexcept {
    if (size >= 8) {
        std::uint64_t bits = ControlBits(bytes + size - 8);
        for (std::size_t at = 0; at + 8 < size; at += 8) bits |= ControlBits(bytes + at);
        if (bits == 0) return false;
    }
    return HoldsStopByteExactly(bytes, size, lineFeeds);
}

// KindOf for a field that does not start with a digit.
MonthValueKind KindOfWord(MonthValueText& text) {
    const std::string_view field = text;
    if (field != "NO PAY" && field != "      ") return MonthValueKind::Value;
    const MonthValueKind kind = field[0] == 'N' ? MonthValueKind::NoPay : MonthValueKind::Blank;
    text.Assign("0", 1);
    return kind;
}

// What a month's value field holds; "NO PAY" and six blanks become "0".
inline MonthValueKind KindOf(MonthValueText& text) {
    // Most values start with a digit, which neither word does: told in line.
    const std::string_view field = text;
    if (!field.empty() && field[0] >= '0' && field[0] <= '9') return MonthValueKind::Value;
    return KindOfWord(text);
}

// A symbol names the series as a bond does ("EE" for the tables' N).
void SetSeriesText(RedemptionRecord& record) {
    const SeriesRow* const row = RowOfTableLetter(record.seriesLetter);
    const std::string_view text = row ? row->symbolText : std::string_view(&record.seriesLetter, 1);
    // Rows mostly follow rows of their own series: the text is kept then,
    // compared in line (a byte or two).
    std::string& kept = record.seriesText;
    std::size_t same = 0;
    while (same < text.size() && same < kept.size() && kept[same] == text[same]) ++same;
    if (same != text.size() || same != kept.size()) kept.assign(text);
}

// A field of `Length` bytes from `bytes`, in one fixed-size copy.
template <std::size_t Length>
void AssignField(std::string& field, const char* bytes) {
    field.resize(Length);
    std::memcpy(field.data(), bytes, Length);
}

}  // namespace

bool ValueFileReader::ReadAhead() {
    if (endOfFile_ || keptFailure_ != 0) return false;
    // Fewer bytes than a row's are moved; moving a fixed number, some of
    // them behind the rest, is one short run of loads and stores.
    const std::size_t rest = count_ - position_;
    static_assert(kRowFields + 2 <= kRowMove && 2 * kBlockSize + kRowMove <= sizeof block_);
    std::memmove(block_.data(), block_.data() + position_, kRowMove);
    position_ = 0;
    count_ = rest;
    std::size_t received = 0;
    const int code = source_.Read(block_.data() + rest, kBlockSize, received);
    if (code != 0) {
        keptFailure_ = code;
        return false;
    }
    if (received == 0) {
        endOfFile_ = true;
        return false;
    }
    count_ += received;
    return true;
}

bool ValueFileReader::ReadWholeRow(RedemptionRecord& record) {
    // Reading ahead only while the bytes at hand hold no line end and no
    // Ctrl-Z: reading field by field would then use them all up in this row
    // and read the next block too.
    while (count_ - position_ < kRowFields + 2) {
        if (HoldsStopByte(block_.data() + position_, count_ - position_, true)) return false;
        if (!ReadAhead()) return false;
    }
    const char* const row = block_.data() + position_;
    if (row[kRowFields] != '\r' || row[kRowFields + 1] != '\n') return false;
    // An LF in a field is a byte of it, as field by field; a CR or a Ctrl-Z is not.
    if (HoldsStopByte(row, kRowFields, false)) return false;
    if (row[0] == '\n') return false;  // a blank line
    record.seriesLetter = row[0];
    SetSeriesText(record);
    AssignField<4>(record.valueYear, row + 1);
    AssignField<2>(record.valueMonth, row + 5);
    AssignField<4>(record.issueYear, row + 7);
    for (std::size_t k = 0; k < 12; ++k) {
        MonthValueText& text = record.monthValues[k];
        text.Assign(row + 11 + 6 * k, 6);
        record.monthKinds[k] = KindOf(text);
    }
    position_ += kRowFields + 2;
    blankRow_ = false;
    wholeRow_ = true;
    return true;
}

template <std::size_t Length>
bool ValueFileReader::ReadFixedField(std::string& field) {
    // Nearly every field lies whole in the block with no CR or Ctrl-Z in it:
    // taken in one fixed-size copy, as the rule below would take it.
    const char* const start = block_.data() + position_;
    if (count_ - position_ >= Length && !HoldsStopByte(start, Length, false)) {
        AssignField<Length>(field, start);
        position_ += Length;
        return true;
    }
    ReadField(Length, field);
    return false;
}

bool ValueFileReader::CutByEnd(const std::string& field, std::size_t length) const noexcept {
    // Stopped at a Ctrl-Z or at the physical end; a CR makes a short line,
    // and a failed read leaves the block empty without the end of the file.
    return field.size() < length && (position_ < count_ ? block_[position_] == kCtrlZ : endOfFile_);
}

bool ValueFileReader::StoppedAtLineEnd() const noexcept {
    return position_ < count_ && block_[position_] == '\r';
}

void ValueFileReader::SkipToNextLine() {
    char byte;
    while (Peek(byte)) {
        ++position_;
        // A lone LF ends a line too, so files with LF line ends keep every row.
        if (byte == '\n') return;
        if (byte == '\r') {
            if (Peek(byte) && byte == '\n') ++position_;
            return;
        }
    }
}

void ValueFileReader::ReadRecordHead(RedemptionRecord& record) {
    ++line_;
    wholeRow_ = false;
    if (ReadWholeRow(record)) return;
    record.seriesLetter = NextChar();
    pending_.Check();
    if (record.seriesLetter == '\r' || record.seriesLetter == '\n') {
        // A blank line is a row of its own with every field empty, so the run
        // stops at its first month value instead of reading the next line
        // shifted into the wrong columns.
        char byte;
        if (record.seriesLetter == '\r' && Peek(byte) && byte == '\n') ++position_;
        pending_.Check();
        record.seriesText.assign(1, record.seriesLetter);
        record.valueYear.clear();
        record.valueMonth.clear();
        record.issueYear.clear();
        blankRow_ = true;
        return;
    }
    blankRow_ = false;
    SetSeriesText(record);
    ReadHeadField<4>(record.valueYear);
    ReadHeadField<2>(record.valueMonth);
    ReadHeadField<4>(record.issueYear);
}

template <std::size_t Length>
void ValueFileReader::ReadHeadField(std::string& field) {
    const bool whole = ReadFixedField<Length>(field);
    pending_.Check();
    if (whole) return;
    // A field that the end of the data cuts short is a file cut off while
    // it was written or downloaded.
    if (CutByEnd(field, Length)) throw TruncatedFileError();
    if (field.size() < Length && StoppedAtLineEnd()) throw DamagedRowError(line_);
}

std::string_view ValueFileReader::ReadMonthValueField(RedemptionRecord& record, int month) {
    MonthValueText& text = record.monthValues[static_cast<std::size_t>(month - 1)];
    MonthValueKind& kind = record.monthKinds[static_cast<std::size_t>(month - 1)];
    kind = MonthValueKind::Value;
    if (blankRow_) {
        // Its line end is already passed.
        text.Assign("", 0);
        return text;
    }
    const bool whole = ReadFixedField<6>(field_);
    // Judged before the skip moves on; a field taken whole is neither cut nor ended.
    const bool cut = !whole && CutByEnd(field_, 6);
    const bool atLineEnd = !whole && field_.size() < 6 && StoppedAtLineEnd();
    // The skip runs even after a failed twelfth field read; one check covers both.
    if (month == 12) SkipToNextLine();
    pending_.Check();
    if (cut) throw TruncatedFileError();
    if (atLineEnd && !field_.empty()) throw DamagedRowError(line_);
    text.Assign(field_);
    // A line that ended at a field's boundary: this field and the rest are blank.
    if (atLineEnd && field_.empty()) {
        kind = MonthValueKind::Blank;
        text.Assign("0", 1);
    } else {
        kind = KindOf(text);
    }
    return text;
}

}  // namespace marrowick
