// Splitting CSV bytes into records and cells.
#include "conversion/CsvReader.h"

namespace marrowick {

// Clearing first makes position 0 the next unread byte. lineEnds_ and afterCr_ carry over, so a CR
// LF split between two pieces still counts as one line end.
int CsvReader::Refill(char& c, bool& have) {
    buffer_.Clear();
    position_ = 0;
    const int code = buffer_.Reach(0, kPiece, have);
    bytes_ = buffer_.Bytes().data();
    count_ = buffer_.Size();
    if (have) c = bytes_[0];
    return code;
}

int CsvReader::Next(std::vector<std::string>& cells, bool& found) {
    cells.clear();
    found = false;
    char c = 0;
    bool have = false;
    for (;;) {
        if (const int code = Peek(c, have); code != 0 || !have) return code;
        if (c != '\r' && c != '\n') break;
        Take(c);
    }
    found = true;
    recordLine_ = lineEnds_ + 1;
    cells.emplace_back();
    bool quoted = false;    // within a quoted stretch
    bool cellStart = true;  // nothing of the cell read yet
    std::size_t bytes = 0;
    for (;;) {
        // Input that ends here still yields the record, as found is already true, so the last line
        // needs no line end.
        if (const int code = Peek(c, have); code != 0 || !have) return code;
        Take(c);
        if (++bytes > kRecordLimit) {
            overlong_ = true;
            return 0;
        }
        if (quoted) {
            if (c != '"') {
                cells.back() += c;
                continue;
            }
            // The byte after a quote tells a doubled quote from a closing one: "a""b" gives a"b.
            // cellStart stays false after the closing quote, so "a"b"c gives ab"c.
            if (const int code = Peek(c, have); code != 0) return code;
            if (have && c == '"') {
                Take(c);
                cells.back() += '"';
            } else {
                quoted = false;
            }
        } else if (c == '"' && cellStart) {
            quoted = true;
            cellStart = false;
        } else if (c == separator_) {
            // The separator that would open cell 1025 stops the record, with 1024 cells kept.
            if (cells.size() == kCellCountLimit) {
                overlong_ = true;
                return 0;
            }
            cells.emplace_back();
            cellStart = true;
        } else if (c == '\n') {
            return 0;
        } else if (c == '\r') {
            if (const int code = Peek(c, have); code != 0) return code;
            if (have && c == '\n') Take(c);
            return 0;
        } else {
            cells.back() += c;
            cellStart = false;
        }
    }
}

std::string CsvField(std::string_view text, char separator) {
    // The final zero ends the set, which find_first_of reads as a C string.
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace marrowick
