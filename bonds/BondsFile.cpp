// Reading and writing the bonds file.
#include "bonds/BondsFile.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bonds/Money.h"
#include "conversion/PendingIoCode.h"

namespace marrowick {
namespace {

// A quoted text is cut to this many bytes in a message.
constexpr std::size_t kQuotedLimit = 40;

constexpr std::size_t kRequiredColumns = 3;

constexpr std::size_t Index(BondColumn column) { return static_cast<std::size_t>(column); }

std::string Quoted(std::string_view text) {
    if (text.size() <= kQuotedLimit) return std::string(text);
    std::size_t cut = kQuotedLimit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a sequence of `length` bytes led by `byte`, then `next`, is an
// overlong form, a surrogate or past U+10FFFF: no UTF-8 either.
bool IsForbiddenForm(std::size_t length, unsigned char byte, unsigned char next) {
    if (length == 2) return byte < 0xC2;
    if (length == 3) return (byte == 0xE0 && next < 0xA0) || (byte == 0xED && next >= 0xA0);
    if (length == 4)
        return (byte == 0xF0 && next < 0x90) || (byte == 0xF4 && next >= 0x90) || byte > 0xF4;
    return false;
}

// The length of the UTF-8 sequence at `at`, 0 where none begins (overlong
// forms, surrogates and NUL are none either).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0) return 0;
    const std::size_t length = byte < 0x80         ? 1
                               : (byte >> 5) == 6  ? 2
                               : (byte >> 4) == 14 ? 3
                               : (byte >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    const auto next = static_cast<unsigned char>(length > 1 ? text[at + 1] : 0);
    return IsForbiddenForm(length, byte, next) ? 0 : length;
}

// Where `text` stops being UTF-8 without a NUL; npos where it is.
std::size_t FirstNonUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The line of byte `at` of `text`, counted from 1.
std::size_t LineOf(std::string_view text, std::size_t at) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

[[noreturn]] void NotText(std::size_t line) {
    throw BondsFileError("The bonds file is not a text file (line " + std::to_string(line) +
                         "); save it from your spreadsheet as CSV UTF-8");
}

// UTF-16 after its byte-order mark, as UTF-8.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string text;
    std::size_t line = 1;
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    if (bytes.size() % 2 != 0) NotText(LineOf(text, text.size()));
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t code = unit(at);
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if (code == 0 || (code >= 0xD800 && code < 0xE000)) NotText(line);
        if (code == '\n') ++line;
        AppendUtf8(text, code);
    }
    return text;
}

// Windows-1252 as UTF-8; a byte that code page leaves undefined, or a NUL,
// is no text.
std::string FromWindows1252(std::string_view bytes) {
    // 0x80 to 0x9F; 0 where the code page defines no character.
    constexpr std::array<char16_t, 32> kHigh = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        char32_t code = byte;
        if (byte >= 0x80 && byte < 0xA0) code = kHigh[byte - 0x80];
        if (code == 0) NotText(LineOf(bytes, at));
        AppendUtf8(text, code);
    }
    return text;
}

// The file's bytes as UTF-8, and whether they began with a byte-order mark.
std::string DecodedText(std::string bytes, bool& byteOrderMark) {
    byteOrderMark = true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    else if (bytes.starts_with("\xFF\xFE"))
        return FromUtf16(std::string_view(bytes).substr(2), false);
    else if (bytes.starts_with("\xFE\xFF"))
        return FromUtf16(std::string_view(bytes).substr(2), true);
    else
        byteOrderMark = false;
    const std::size_t bad = FirstNonUtf8(bytes);
    if (bad == std::string::npos) return bytes;
    // A NUL is in no code page's text; anything else is the spreadsheet's
    // Windows code page.
    if (bytes.find('\0') != std::string::npos) NotText(LineOf(bytes, bytes.find('\0')));
    return FromWindows1252(bytes);
}

// The separator line 1 uses: the most frequent of comma, semicolon and tab
// on the file's first line, the comma where none is. (Column names hold
// none of them; a saved file keeps its first line, and so its separator.)
char SeparatorOf(std::string_view text) {
    std::array<std::size_t, 3> counts{};
    constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
    for (const char c : text.substr(0, text.find_first_of("\r\n"))) {
        for (std::size_t k = 0; k < kSeparators.size(); ++k) {
            if (c == kSeparators[k]) ++counts[k];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : kSeparators[static_cast<std::size_t>(most - counts.begin())];
}

std::string LineEndOf(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (text[at] == '\n') return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

// The CSV records of `text`: cells split by `separator`, records by CR LF,
// LF or CR; a cell that starts with a quote runs to its closing quote, ""
// standing for a quote; bytes after a closing quote join the cell.
class Records {
  public:
    Records(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // The next record; false at the end. Throws for a quote not closed and
    // a record past the line bound.
    bool Next(std::vector<std::string>& cells) {
        cells.clear();
        if (at_ >= text_.size()) return false;
        line_ = lineNow_;
        const std::size_t start = at_;
        rawStart_ = start;
        std::string cell;
        for (;;) {
            if (at_ - start > kBondsLineLimit) {
                throw BondsFileError("Line " + std::to_string(line_) +
                                     " of the bonds file is longer than 4 KiB");
            }
            rawEnd_ = at_;
            if (at_ == text_.size()) break;
            const char c = text_[at_];
            if (c == '"' && cell.empty() && !afterQuote_) {
                ReadQuoted(cell);
                continue;
            }
            ++at_;
            if (c == separator_) {
                cells.push_back(std::move(cell));
                cell.clear();
                afterQuote_ = false;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
                ++lineNow_;
                // The line end is not counted in the line's length.
                if (at_ - start - (c == '\r' && text_[at_ - 1] == '\n' ? 2 : 1) > kBondsLineLimit) {
                    throw BondsFileError("Line " + std::to_string(line_) +
                                         " of the bonds file is longer than 4 KiB");
                }
                break;
            }
            cell += c;
        }
        cells.push_back(std::move(cell));
        afterQuote_ = false;
        return true;
    }
    // The line the last record began on, counted from 1.
    std::size_t Line() const noexcept { return line_; }
    // The last record's bytes as they stand, its line end aside.
    std::string_view Raw() const noexcept { return text_.substr(rawStart_, rawEnd_ - rawStart_); }

  private:
    void ReadQuoted(std::string& cell) {
        const std::size_t opened = lineNow_;
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) {
                throw BondsFileError("Line " + std::to_string(opened) +
                                     " of the bonds file opens a quote that is never closed");
            }
            const char c = text_[at_++];
            if (c == '"') {
                if (at_ < text_.size() && text_[at_] == '"') {
                    cell += '"';
                    ++at_;
                    continue;
                }
                afterQuote_ = true;
                return;
            }
            if (c == '\n' || (c == '\r' && (at_ == text_.size() || text_[at_] != '\n'))) {
                ++lineNow_;
            }
            cell += c;
        }
    }

    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
    std::size_t line_ = 0;
    std::size_t lineNow_ = 1;
    std::size_t rawStart_ = 0;
    std::size_t rawEnd_ = 0;
    bool afterQuote_ = false;
};

// One row's fields by the columns of the first line, for the messages.
class Line {
  public:
    Line(std::size_t number, const std::vector<std::string>& cells,
         const std::array<std::optional<std::size_t>, kBondColumnCount>& columns,
         const std::vector<std::string>& names, bool decimalComma)
        : number_(number),
          cells_(cells),
          columns_(columns),
          names_(names),
          decimalComma_(decimalComma) {}

    std::size_t Number() const noexcept { return number_; }
    bool DecimalComma() const noexcept { return decimalComma_; }
    // The field of `column`, blanks around it taken off; empty where the
    // file has no such column.
    std::string_view Field(BondColumn column) const {
        const auto& at = columns_[Index(column)];
        return at && *at < cells_.size() ? TrimBlanks(cells_[*at]) : std::string_view();
    }
    // The column's name as the file spells it.
    std::string Name(BondColumn column) const {
        const auto& at = columns_[Index(column)];
        return at ? std::string(TrimBlanks(names_[*at]))
                  : std::string(kBondColumnNames[Index(column)]);
    }

    // A line of a file names itself; fields typed in have no line.
    [[noreturn]] void Refuse(BondColumn column, const std::string& why) const {
        throw BondsFileError(Where() + "'" + Quoted(Field(column)) + "' in " + Name(column) + " " +
                             why);
    }
    [[noreturn]] void Missing(BondColumn column) const {
        if (number_ == 0) throw BondsFileError(Name(column) + " is empty");
        throw BondsFileError("Line " + std::to_string(number_) + " of the bonds file has no " +
                             Name(column));
    }

  private:
    std::string Where() const {
        return number_ == 0 ? "" : "Line " + std::to_string(number_) + " of the bonds file: ";
    }

    std::size_t number_;
    const std::vector<std::string>& cells_;
    const std::array<std::optional<std::size_t>, kBondColumnCount>& columns_;
    const std::vector<std::string>& names_;
    bool decimalComma_;
};

BondSeries ReadSeries(const Line& line) {
    const std::string_view text = line.Field(BondColumn::Series);
    if (text.empty()) line.Missing(BondColumn::Series);
    for (const SeriesRow& row : kSeriesTable) {
        if (SameIgnoringCase(text, row.name) ||
            (!row.alias.empty() && SameIgnoringCase(text, row.alias)))
            return row.series;
    }
    line.Refuse(BondColumn::Series, "is not a series: E, EE, I or S");
}

BondForm ReadForm(const Line& line, BondSeries series) {
    const std::string_view text = line.Field(BondColumn::Form);
    if (text.empty() || SameIgnoringCase(text, "paper")) return BondForm::Paper;
    if (!SameIgnoringCase(text, "electronic")) {
        line.Refuse(BondColumn::Form, "is not paper or electronic");
    }
    if (!RowOf(series).electronic) {
        line.Refuse(BondColumn::Form, "is not a form of a series " +
                                          std::string(SeriesName(series)) +
                                          " bond: only EE and I bonds are electronic");
    }
    return BondForm::Electronic;
}

// Dollars and cents as written: "$1,000", "1000", "25.37" (with a decimal
// comma "1.000", "25,37"); nothing for another text or an amount past what
// any bond holds.
std::optional<std::int64_t> ReadCents(std::string_view text, bool decimalComma) {
    const char decimal = decimalComma ? ',' : '.';
    const char thousands = decimalComma ? '.' : ',';
    if (text.starts_with('$')) text.remove_prefix(1);
    const std::size_t point = std::min(text.find(decimal), text.size());
    std::string_view whole = text.substr(0, point);
    std::string_view cents = point < text.size() ? text.substr(point + 1) : std::string_view("00");
    if (point < text.size() && (cents.empty() || cents.size() > 2)) return std::nullopt;
    if (!IsDigits(cents)) return std::nullopt;
    // Thousands separators, three digits after each.
    std::string digits;
    for (;;) {
        const std::size_t comma = whole.rfind(thousands);
        const std::string_view part =
            comma == std::string_view::npos ? whole : whole.substr(comma + 1);
        if (!IsDigits(part) || (comma != std::string_view::npos && part.size() != 3)) {
            return std::nullopt;
        }
        digits.insert(0, part);
        if (comma == std::string_view::npos) break;
        whole = whole.substr(0, comma);
        if (whole.empty()) return std::nullopt;
    }
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    return std::stoll(digits) * 100 + std::stoll(std::string(cents)) * (cents.size() == 1 ? 10 : 1);
}

std::int64_t ReadDenomination(const Line& line, BondSeries series, BondForm form) {
    const std::string_view text = line.Field(BondColumn::Denomination);
    if (text.empty()) line.Missing(BondColumn::Denomination);
    const std::optional<std::int64_t> cents = ReadCents(text, line.DecimalComma());
    const std::string name(SeriesName(series));
    if (form == BondForm::Electronic) {
        constexpr std::int64_t kMost = std::int64_t{100000} * 100;
        if (!cents || *cents < 2500 || *cents > kMost) {
            line.Refuse(BondColumn::Denomination,
                        "is not the amount paid for an electronic " + name +
                            " bond: dollars and cents from 25.00 to 100000.00");
        }
        return *cents;
    }
    const SeriesRow& row = RowOf(series);
    const std::int64_t most = std::int64_t{row.largestPaperDollars} * 100;
    const bool soldSo =
        cents && *cents % 100 == 0 && *cents > 0 && *cents <= most &&
        (*cents % 2500 == 0 ||
         (row.otherPaperDollars != 0 && *cents == std::int64_t{row.otherPaperDollars} * 100));
    if (!soldSo) {
        line.Refuse(
            BondColumn::Denomination,
            "is not the face value of a paper " + name + " bond: whole dollars, a multiple of 25" +
                (row.otherPaperDollars != 0 ? " (or " + std::to_string(row.otherPaperDollars) + ")"
                                            : std::string()) +
                " up to " + std::to_string(row.largestPaperDollars));
    }
    return *cents;
}

Period ReadIssueDate(const Line& line, BondSeries series) {
    const std::string_view text = line.Field(BondColumn::IssueDate);
    if (text.empty()) line.Missing(BondColumn::IssueDate);
    const std::optional<Period> issue = Period::ParseWritten(text);
    if (!issue) {
        line.Refuse(BondColumn::IssueDate, "is not a month: " + std::string(Period::kWrittenForms));
    }
    const std::string name(SeriesName(series));
    if (*issue < FirstIssue(series)) {
        line.Refuse(BondColumn::IssueDate, "is before the first " + name +
                                               " bonds were issued, in " +
                                               FirstIssue(series).SlashText());
    }
    if (const std::optional<Period> last = LastIssue(series); last && *issue > *last) {
        line.Refuse(BondColumn::IssueDate,
                    "is after the last " + name + " bonds were issued, in " + last->SlashText());
    }
    if (const Period now = Period::Current(); *issue > now) {
        line.Refuse(BondColumn::IssueDate, "is after this month, " + now.SlashText());
    }
    return *issue;
}

// C0 and C1 controls, DEL, the line and paragraph separators and the
// direction controls: each can hide or reorder the text around it.
bool HoldsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return true;  // U+0080-U+009F
        if (byte == 0xE2 && next == 0x80 && third >= 0xA8 && third <= 0xAE) return true;
        if (byte == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
    }
    return false;
}

std::string ReadSerialNumber(const Line& line) {
    const std::string_view text = line.Field(BondColumn::SerialNumber);
    if (HoldsControl(text)) line.Refuse(BondColumn::SerialNumber, "holds a control character");
    // A report opened in a spreadsheet would run it as a formula.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
        line.Refuse(BondColumn::SerialNumber, "begins as a spreadsheet formula does");
    }
    return std::string(text);
}

std::optional<Period> ReadRedeemed(const Line& line, Period issue) {
    const std::string_view text = line.Field(BondColumn::Redeemed);
    if (text.empty()) return std::nullopt;
    const std::optional<Period> month = Period::ParseWritten(text);
    if (!month) {
        line.Refuse(BondColumn::Redeemed, "is not a month: " + std::string(Period::kWrittenForms));
    }
    if (*month < issue) line.Refuse(BondColumn::Redeemed, "is before the bond's issue month");
    if (const Period now = Period::Current(); *month > now) {
        line.Refuse(BondColumn::Redeemed, "is after this month, " + now.SlashText());
    }
    return month;
}

Bond ReadBond(const Line& line) {
    Bond bond;
    bond.line = line.Number();
    bond.series = ReadSeries(line);
    bond.form = ReadForm(line, bond.series);
    bond.denominationCents = ReadDenomination(line, bond.series, bond.form);
    bond.issue = ReadIssueDate(line, bond.series);
    bond.serialNumber = ReadSerialNumber(line);
    bond.redeemed = ReadRedeemed(line, bond.issue);
    return bond;
}

// The whole file, up to its bound.
std::string ReadAll(ByteSource& source) {
    PendingIoCode pending;
    std::string bytes;
    // Not cleared: every read fills what it reports.
    std::array<char, std::size_t{64} * 1024> piece;
    for (;;) {
        std::size_t count = 0;
        pending.Record(source.Read(piece.data(), piece.size(), count));
        pending.Check();
        if (count == 0) return bytes;
        bytes.append(piece.data(), count);
        if (bytes.size() > kBondsFileLimit) {
            throw BondsFileError("The bonds file is larger than 4 MiB, which no list of bonds is");
        }
    }
}

// What the open of a bonds file failed with, naming it.
[[noreturn]] void RefuseOpen(const std::string& path, int code) {
    const std::string name = path.empty() ? "on standard input" : path;
    switch (code) {
        case 2:
            throw BondsFileError("There is no bonds file " + name);
        case 3:
            throw BondsFileError("The folder of the bonds file " + name + " does not exist");
        case 5:
            throw BondsFileError("The bonds file " + name +
                                 " cannot be read: it is a folder, or you may not read it");
        default:
            throw BondsFileError("The bonds file " + name +
                                 " cannot be read: " + FileIoMessage(code));
    }
}

}  // namespace

BondsSheet ReadBondsSheet(ByteSource& source) {
    BondsSheet sheet;
    const std::string text = DecodedText(ReadAll(source), sheet.byteOrderMark);
    sheet.separator = SeparatorOf(text);
    sheet.lineEnd = LineEndOf(text);
    Records records(text, sheet.separator);
    std::vector<std::string> cells;
    if (!records.Next(cells)) {
        throw BondsFileError("The bonds file is empty; its first line names its columns");
    }

    // The columns of the first line, by name; the line itself is written
    // back as it stands.
    sheet.headerLine = std::string(records.Raw());
    sheet.columns = cells;
    sheet.fileColumns = cells.size();
    for (std::size_t k = 0; k < kBondColumnCount; ++k) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!SameIgnoringCase(TrimBlanks(cells[i]), kBondColumnNames[k])) continue;
            if (sheet.known[k]) {
                throw BondsFileError("Line 1 of the bonds file names the column " +
                                     std::string(kBondColumnNames[k]) + " twice");
            }
            sheet.known[k] = i;
        }
        if (k < kRequiredColumns && !sheet.known[k]) {
            const char* separator = sheet.separator == ';'    ? "semicolons"
                                    : sheet.separator == '\t' ? "tabs"
                                                              : "commas";
            throw BondsFileError(
                "Line 1 of the bonds file names no column " + std::string(kBondColumnNames[k]) +
                "; it names the columns Series, Denomination and Issue Date (and Serial Number "
                "and Form, where it has them), between commas, semicolons or tabs (it was read "
                "with " +
                separator + ")");
        }
    }

    while (records.Next(cells)) {
        const bool blank = std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
            return TrimBlanks(cell).empty();
        });
        if (blank) continue;
        if (sheet.rows.size() == kBondsLimit) {
            throw BondsFileError("The bonds file holds more than 10000 bonds");
        }
        sheet.rows.push_back({cells, records.Line()});
    }
    return sheet;
}

Bond BondOfRow(const BondsSheet& sheet, const BondsSheet::Row& row) {
    if (row.line != 0 && row.cells.size() != sheet.fileColumns) {
        throw BondsFileError("Line " + std::to_string(row.line) + " of the bonds file has " +
                             std::to_string(row.cells.size()) +
                             (row.cells.size() == 1 ? " field" : " fields") +
                             " where its first line names " + std::to_string(sheet.fileColumns));
    }
    return ReadBond(Line(row.line, row.cells, sheet.known, sheet.columns, sheet.separator == ';'));
}

namespace {

// Every row a bond, and at least one: what both readers of a whole file give.
std::vector<Bond> BondsOfSheet(const BondsSheet& sheet) {
    if (sheet.rows.empty()) {
        throw BondsFileError(
            "The bonds file holds no bonds: add a line for each bond under its first line");
    }
    std::vector<Bond> bonds;
    bonds.reserve(sheet.rows.size());
    for (const BondsSheet::Row& row : sheet.rows) bonds.push_back(BondOfRow(sheet, row));
    return bonds;
}

}  // namespace

std::vector<Bond> ReadBonds(ByteSource& source) { return BondsOfSheet(ReadBondsSheet(source)); }

Bond ReadBondFields(const BondFields& fields, bool decimalComma) {
    const std::vector<std::string> cells = {fields.series,    fields.denomination,
                                            fields.issueDate, fields.serialNumber,
                                            fields.form,      fields.redeemed};
    const std::array<std::optional<std::size_t>, kBondColumnCount> columns = {0, 1, 2, 3, 4, 5};
    const std::vector<std::string> names(kBondColumnNames.begin(), kBondColumnNames.end());
    for (const std::string& cell : cells) {
        if (FirstNonUtf8(cell) != std::string::npos) throw BondsFileError("A field is not text");
    }
    return ReadBond(Line(0, cells, columns, names, decimalComma));
}

BondFields FieldsOf(const Bond& bond) {
    return {std::string(SeriesName(bond.series)),
            DenominationText(bond),
            bond.issue.SlashText(),
            bond.serialNumber,
            FormName(bond.form),
            bond.redeemed ? bond.redeemed->SlashText() : std::string()};
}

BondsSheet ReadBondsSheetFile(const std::string& path, FileSystem& files) {
    FileHandle handle = 0;
    if (const int code = files.OpenForReading(path, handle)) RefuseOpen(path, code);
    InputFile file(files, handle);
    FileByteSource source(files, file.Handle());
    try {
        return ReadBondsSheet(source);
    } catch (const FileIoError& failure) {
        throw BondsFileError("The bonds file " + (path.empty() ? "on standard input" : path) +
                             " cannot be read: " + failure.Message());
    }
}

std::vector<Bond> ReadBondsFile(const std::string& path, FileSystem& files) {
    return BondsOfSheet(ReadBondsSheetFile(path, files));
}

std::string FormName(BondForm form) {
    return form == BondForm::Electronic ? "electronic" : "paper";
}

std::string DenominationText(const Bond& bond) {
    const std::int64_t cents = bond.denominationCents;
    // A paper bond's face in whole dollars, as it is printed on the bond.
    if (bond.form == BondForm::Paper && cents % 100 == 0) return std::to_string(cents / 100);
    return MoneyText(cents);
}

bool HoldsBondsSheet(const std::string& head) {
    const std::size_t end = head.find_first_of("\r\n");
    if (end == std::string::npos) return false;
    // Every file the bonds' reports (the report, the tax year, the plan)
    // write begins so: a report, not bonds.
    for (const char* report : {"Serial Number,Series,Form,Denomination,Issue Date,Issue Price,",
                               "Serial Number,Series,Form,Denomination,Issue Date,Value,"}) {
        if (head.starts_with(report)) return false;
    }
    try {
        const std::string line = head.substr(0, end + 1);
        TextSource source(line);
        ReadBondsSheet(source);
        return true;
    } catch (const ConversionFailure&) {
        return false;
    }
}

namespace {

// The columns a sheet writes: its file's own, and those added after them
// where a row holds something.
std::vector<std::size_t> WrittenColumns(const BondsSheet& sheet) {
    std::vector<std::size_t> written;
    for (std::size_t column = 0; column < sheet.columns.size(); ++column) {
        const bool used =
            column < sheet.fileColumns ||
            std::any_of(sheet.rows.begin(), sheet.rows.end(), [&](const auto& row) {
                return column < row.cells.size() && !TrimBlanks(row.cells[column]).empty();
            });
        if (used) written.push_back(column);
    }
    return written;
}

// A cell as a sheet writes it: quoted only where the reader needs it, so
// that no line grows (a quote inside a cell reads as itself).
std::string SheetField(std::string_view cell, char separator) {
    const char special[] = {separator, '\r', '\n', '\0'};
    if (!cell.starts_with('"') && cell.find_first_of(special) == std::string_view::npos) {
        return std::string(cell);
    }
    return CsvField(cell, separator);
}

// The cells of `indexes` from position `first` on, each after a separator
// but the very first.
std::string SheetLine(const BondsSheet& sheet, const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& indexes, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < indexes.size(); ++i) {
        if (i > 0) text += sheet.separator;
        if (indexes[i] < cells.size()) text += SheetField(cells[indexes[i]], sheet.separator);
    }
    return text + sheet.lineEnd;
}

}  // namespace

std::string BondsSheetText(const BondsSheet& sheet) {
    const std::vector<std::size_t> written = WrittenColumns(sheet);
    std::string text = sheet.byteOrderMark ? "\xEF\xBB\xBF" : "";
    if (sheet.headerLine.empty()) {
        text += SheetLine(sheet, sheet.columns, written, 0);
    } else {
        // Line 1 as the file had it, then the columns added after its own.
        text += sheet.headerLine;
        text += SheetLine(sheet, sheet.columns, written, sheet.fileColumns);
    }
    for (const BondsSheet::Row& row : sheet.rows) {
        if (row.cells.size() == sheet.columns.size()) {
            text += SheetLine(sheet, row.cells, written, 0);
            continue;
        }
        // A line with another number of fields than line 1 keeps them all.
        std::vector<std::size_t> all(row.cells.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        text += SheetLine(sheet, row.cells, all, 0);
    }
    return text;
}

std::string BondsFileText(const std::vector<Bond>& bonds) {
    BondsSheet sheet;
    sheet.columns.assign(kBondColumnNames.begin(), kBondColumnNames.end());
    // Redeemed only where a bond was cashed.
    sheet.fileColumns = sheet.columns.size() - 1;
    for (const Bond& bond : bonds) {
        const BondFields fields = FieldsOf(bond);
        sheet.rows.push_back({{fields.series, fields.denomination, fields.issueDate,
                               fields.serialNumber, fields.form, fields.redeemed},
                              0});
    }
    return BondsSheetText(sheet);
}

}  // namespace marrowick
