#include "conversion/ValueFileReader.h"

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
    char byte;
    while (field.size() < maxLength && Peek(byte) && byte != '\r') {
        field += byte;
        ++position_;
    }
    return field;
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
    record.seriesLetter = NextChar();
    pending_.Check();
    if (record.seriesLetter == 'N') {
        record.seriesText = "EE";
    } else {
        record.seriesText.assign(1, record.seriesLetter);
    }
    record.valueYear = NextField(4);
    pending_.Check();
    record.valueMonth = NextField(2);
    pending_.Check();
    record.issueYear = NextField(4);
    pending_.Check();
}

const std::string& ValueFileReader::ReadMonthValue(RedemptionRecord& record, int month) {
    std::string& text = record.monthValues[static_cast<std::size_t>(month - 1)];
    text = NextField(6);
    // The skip runs even after a failed twelfth field read; one check covers both.
    if (month == 12) SkipToNextLine();
    pending_.Check();
    if (text == "NO PAY" || text == "      ") text.assign(1, '0');
    return text;
}

}  // namespace marrowick
