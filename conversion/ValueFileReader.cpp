// Reads the rows of a value file, field by field.
#include "conversion/ValueFileReader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "conversion/SeriesTable.h"

namespace marrowick {

bool ValueFileReader::Peek(char& byte) {
    if (position_ == count_) {
        if (endOfFile_) return false;
        position_ = 0;
        count_ = 0;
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
    // A symbol names the series as a bond does ("EE" for the tables' N).
    if (const SeriesRow* row = RowOfTableLetter(record.seriesLetter)) {
        record.seriesText = row->symbolText;
    } else {
        record.seriesText.assign(1, record.seriesLetter);
    }
    // A field that the end of the data cuts short is a file cut off while
    // it was written or downloaded.
    for (const auto& [field, length] : {std::pair{&record.valueYear, std::size_t{4}},
                                        std::pair{&record.valueMonth, std::size_t{2}},
                                        std::pair{&record.issueYear, std::size_t{4}}}) {
        ReadField(length, *field);
        pending_.Check();
        if (CutByEnd(*field, length)) throw TruncatedFileError();
        if (field->size() < length && StoppedAtLineEnd()) throw DamagedRowError(line_);
    }
}

const std::string& ValueFileReader::ReadMonthValue(RedemptionRecord& record, int month) {
    std::string& text = record.monthValues[static_cast<std::size_t>(month - 1)];
    MonthValueKind& kind = record.monthKinds[static_cast<std::size_t>(month - 1)];
    kind = MonthValueKind::Value;
    if (blankRow_) {
        // Its line end is already passed.
        text.clear();
        return text;
    }
    ReadField(6, text);
    // Judged before the skip moves on.
    const bool cut = CutByEnd(text, 6);
    const bool atLineEnd = text.size() < 6 && StoppedAtLineEnd();
    // The skip runs even after a failed twelfth field read; one check covers both.
    if (month == 12) SkipToNextLine();
    pending_.Check();
    if (cut) throw TruncatedFileError();
    if (atLineEnd && !text.empty()) throw DamagedRowError(line_);
    // A line that ended at a field's boundary: this field and the rest are blank.
    if (const std::string_view field = text; field == "NO PAY") {
        kind = MonthValueKind::NoPay;
        text.assign(1, '0');
    } else if (field == "      " || (atLineEnd && field.empty())) {
        kind = MonthValueKind::Blank;
        text.assign(1, '0');
    }
    return text;
}

}  // namespace marrowick
