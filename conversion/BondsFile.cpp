// Reading and writing the bonds file.
#include "conversion/BondsFile.h"

#include <algorithm>
#include <array>
#include <optional>

#include "conversion/CsvReader.h"
#include "conversion/PendingIoCode.h"

namespace marrowick {
namespace {

// A quoted text is cut to this many bytes in a message.
constexpr std::size_t kQuotedLimit = 40;

// The order is relied on: each value indexes `kColumnNames` and the five-entry column arrays, the
// columns a file must have come first so that `kRequiredColumns` can cut them off, and
// `ReadBondFields` lays out its cells in the same sequence.
enum Column : std::size_t { kSeries, kDenomination, kIssueDate, kSerialNumber, kForm };
constexpr std::array<std::string_view, 5> kColumnNames = {"Series", "Denomination", "Issue Date",
                                                          "Serial Number", "Form"};
constexpr std::size_t kRequiredColumns = 3;

// The source's bytes up to the file's bound; a file past it ends there, noted.
class BoundedSource final : public ByteSource {
  public:
    // Keeps only a reference, so the wrapped source must outlive this one.
    explicit BoundedSource(ByteSource& source) noexcept : source_(source) {}
    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        // Once past the bound the inner source is not read again; every further call reports a
        // plain end of data.
        if (read_ > kBondsFileLimit) return 0;
        const int code = source_.Read(buffer, capacity, count);
        read_ += count;
        // A total of exactly the limit still passes. The block that crosses it is dropped whole,
        // which the reader takes for the end of the file, so the caller must ask `TooLarge` before
        // it trusts that end.
        if (read_ > kBondsFileLimit) {
            tooLarge_ = true;
            count = 0;
        }
        return code;
    }
    bool TooLarge() const noexcept { return tooLarge_; }

  private:
    ByteSource& source_;
    std::size_t read_ = 0;
    bool tooLarge_ = false;
};

// Shortens `text` for a message without splitting a UTF-8 character. With a limit of 40 the cut
// starts at byte 37 to leave room for the dots, then steps back while it stands on a continuation
// byte; if a three-byte character covers bytes 35 to 37, the cut falls at 35.
std::string Quoted(std::string_view text) {
    if (text.size() <= kQuotedLimit) return std::string(text);
    std::size_t cut = kQuotedLimit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

// ASCII letters only and independent of the locale; bytes of multi-byte characters come back
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because `std::equal` is given no end for `b` and would
    // otherwise read past it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// Returns a view into `text`, so the caller's string must outlive the result. Only spaces and tabs
// count as blanks.
std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsDigits(std::string_view text) {
    // Empty text is refused here, so callers need no separate check before converting the digits.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `text` is UTF-8 without a NUL: a text file's.
bool IsText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) return false;
        std::size_t length = byte < 0x80         ? 1
                             : (byte >> 5) == 6  ? 2
                             : (byte >> 4) == 14 ? 3
                             : (byte >> 3) == 30 ? 4
                                                 : 0;
        // Length 0 marks a byte that can't start a character. The size test comes before the loop
        // below, so a character cut off at the end of the text is refused without reading beyond
        // it.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        // Overlong forms and surrogates are not UTF-8 either.
        if (length == 2 && byte < 0xC2) return false;
        // After 0xE0 a second byte below 0xA0 would encode a value that fits in two bytes; after
        // 0xED one from 0xA0 up would be a surrogate, as ED A0 80 is U+D800.
        if (length == 3) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((byte == 0xE0 && next < 0xA0) || (byte == 0xED && next >= 0xA0)) return false;
        }
        // After 0xF0 a second byte below 0x90 would fit in three bytes. F4 8F BF BF is U+10FFFF,
        // the last code point, so 0xF4 with 0x90 or more lies beyond it, as do the lead bytes 0xF5
        // to 0xF7 that the length test lets through.
        if (length == 4) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((byte == 0xF0 && next < 0x90) || (byte == 0xF4 && next >= 0x90) || byte > 0xF4)
                return false;
        }
        i += length;
    }
    return true;
}

// One line's fields by the columns of the first line, for the messages.
class Line {
  public:
    // Apart from the number, everything is held by reference: a `Line` is meant to be used up
    // before the caller refills `cells`. Number 0 stands for fields typed in and leaves the line
    // out of messages.
    Line(std::size_t number, const std::vector<std::string>& cells,
         const std::array<std::optional<std::size_t>, 5>& columns,
         const std::vector<std::string>& names)
        : number_(number), cells_(cells), columns_(columns), names_(names) {}

    std::size_t Number() const noexcept { return number_; }
    // The field of `column`, blanks around it taken off; empty where the
    // file has no such column.
    std::string_view Field(Column column) const {
        // Indexes `cells_` without a bounds check, so `cells` needs at least as many entries as
        // `names`; `ReadBonds` compares the two counts before it builds a `Line`.
        return columns_[column] ? TrimBlanks(cells_[*columns_[column]]) : std::string_view();
    }
    // The column's name as the file spells it.
    std::string Name(Column column) const {
        return columns_[column] ? names_[*columns_[column]] : std::string(kColumnNames[column]);
    }

    // A line of a file names itself; fields typed in have no line.
    [[noreturn]] void Refuse(Column column, const std::string& why) const {
        // Quotes the trimmed field, shortened by `Quoted`, so an overlong value can't swamp the
        // message.
        throw BondsFileError(Where() + "'" + Quoted(Field(column)) + "' in " + Name(column) + " " +
                             why);
    }
    [[noreturn]] void Missing(Column column) const {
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
    const std::array<std::optional<std::size_t>, 5>& columns_;
    const std::vector<std::string>& names_;
};

// Whole names are compared, not prefixes, so "EE" can't be taken for "E". The function may end
// without a return because `Refuse` doesn't come back.
BondSeries ReadSeries(const Line& line) {
    const std::string_view text = line.Field(kSeries);
    if (text.empty()) line.Missing(kSeries);
    for (const auto& [name, series] :
         {std::pair{"E", BondSeries::E}, std::pair{"EE", BondSeries::EE},
          std::pair{"I", BondSeries::I}, std::pair{"S", BondSeries::S},
          std::pair{"SN", BondSeries::S}}) {
        if (SameIgnoringCase(text, name)) return series;
    }
    line.Refuse(kSeries, "is not a series: E, EE, I or S");
}

BondForm ReadForm(const Line& line, BondSeries series) {
    const std::string_view text = line.Field(kForm);
    // A file without a Form column gives an empty field here as well, so its bonds are all read as
    // paper.
    if (text.empty() || SameIgnoringCase(text, "paper")) return BondForm::Paper;
    if (!SameIgnoringCase(text, "electronic")) line.Refuse(kForm, "is not paper or electronic");
    if (series == BondSeries::E || series == BondSeries::S) {
        line.Refuse(kForm, "is not a form of a series " + std::string(SeriesName(series)) +
                               " bond: only EE and I bonds are electronic");
    }
    return BondForm::Electronic;
}

// Dollars and cents as written: "$1,000", "1000", "25.37"; nothing for
// another text or an amount past what any bond holds.
std::optional<std::int64_t> ReadCents(std::string_view text) {
    if (text.starts_with('$')) text.remove_prefix(1);
    // Without a point `find` gives `npos`; the minimum turns that into the text's length, so
    // `whole` is then the entire text and the cents default to "00".
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string_view whole = text.substr(0, point);
    std::string_view cents = point < text.size() ? text.substr(point + 1) : std::string_view("00");
    // "25." and "25.375" are refused: a point must be followed by one or two digits.
    if (point < text.size() && (cents.empty() || cents.size() > 2)) return std::nullopt;
    if (!IsDigits(cents)) return std::nullopt;
    // Thousands commas, three digits after each.
    std::string digits;
    // Takes groups off the right end. "1,000" gives "000", then "1", each put in front of what was
    // gathered, making "1000". A group with a comma before it must have three digits, so "1,00" is
    // refused.
    for (std::size_t group = 0; !whole.empty(); ++group) {
        const std::size_t comma = whole.rfind(',');
        const std::string_view part =
            comma == std::string_view::npos ? whole : whole.substr(comma + 1);
        if (!IsDigits(part) || (comma != std::string_view::npos && part.size() != 3)) {
            return std::nullopt;
        }
        digits.insert(0, part);
        if (comma == std::string_view::npos) break;
        whole = whole.substr(0, comma);
        // A comma with nothing in front of it, as in ",000".
        if (whole.empty()) return std::nullopt;
    }
    // No digits means there was nothing before the point, as in ".50". Nine digits at most keep
    // `std::stoll` from throwing and the cents far inside 64 bits.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    std::int64_t amount =
        std::stoll(digits) * 100 + std::stoll(std::string(cents)) * (cents.size() == 1 ? 10 : 1);
    return amount;
}

// Needs series and form already read, since they decide the range. Text that isn't an amount and
// an amount out of range get the same message, which states the rule.
std::int64_t ReadDenomination(const Line& line, BondSeries series, BondForm form) {
    const std::string_view text = line.Field(kDenomination);
    if (text.empty()) line.Missing(kDenomination);
    const std::optional<std::int64_t> cents = ReadCents(text);
    const std::string name(SeriesName(series));
    if (form == BondForm::Electronic) {
        // In cents, like the lower bound: 2500 is $25.00 and `kMost` is $100,000.00.
        constexpr std::int64_t kMost = 100000 * 100;
        if (!cents || *cents < 2500 || *cents > kMost) {
            line.Refuse(kDenomination, "is not the amount paid for an electronic " + name +
                                           " bond: dollars and cents from 25.00 to 100000.00");
        }
        return *cents;
    }
    const std::int64_t most = series == BondSeries::S ? 10000 : 1000000;
    // Zero has to be ruled out separately because it is a multiple of 2500 too. 1000 cents, the
    // $10 bond, passes for series E alone; 2550 fails as not being whole dollars.
    const bool soldSo = cents && *cents % 100 == 0 && *cents > 0 && *cents <= most &&
                        (*cents % 2500 == 0 || (series == BondSeries::E && *cents == 1000));
    if (!soldSo) {
        line.Refuse(kDenomination, "is not the face value of a paper " + name +
                                       " bond: whole dollars, a multiple of 25" +
                                       (series == BondSeries::E ? " (or 10)" : "") + " up to " +
                                       (series == BondSeries::S ? "100" : "10000"));
    }
    return *cents;
}

Period ReadIssueDate(const Line& line, BondSeries series) {
    const std::string_view text = line.Field(kIssueDate);
    if (text.empty()) line.Missing(kIssueDate);
    std::optional<Period> issue = Period::Parse(text);
    // Tried only when the text didn't parse as it stands. The parts are turned round and the month
    // padded, so "1/1999" is parsed as "1999-01"; a two-digit year is refused, not guessed at.
    if (const std::size_t slash = text.find('/'); !issue && slash != std::string_view::npos) {
        const std::string_view month = text.substr(0, slash);
        const std::string_view year = text.substr(slash + 1);
        if (IsDigits(month) && month.size() <= 2 && IsDigits(year) && year.size() == 4) {
            issue = Period::Parse(std::string(year) + "-" + (month.size() == 1 ? "0" : "") +
                                  std::string(month));
        }
    }
    if (!issue) line.Refuse(kIssueDate, "is not a month: MM/YYYY or YYYY-MM");
    const std::string name(SeriesName(series));
    // Both end months are themselves allowed. A series for which `LastIssue` gives nothing has no
    // upper bound here.
    if (*issue < FirstIssue(series)) {
        line.Refuse(kIssueDate, "is before the first " + name + " bonds were issued, in " +
                                    FirstIssue(series).SlashText());
    }
    if (const std::optional<Period> last = LastIssue(series); last && *issue > *last) {
        line.Refuse(kIssueDate,
                    "is after the last " + name + " bonds were issued, in " + last->SlashText());
    }
    return *issue;
}

std::string ReadSerialNumber(const Line& line) {
    const std::string_view text = line.Field(kSerialNumber);
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        // The cast matters where `char` is signed: bytes of non-ASCII characters would be negative
        // and count as below 0x20. A tab inside the number is refused, while tabs around it were
        // already trimmed.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (control) line.Refuse(kSerialNumber, "holds a control character");
    // A report opened in a spreadsheet would run it as a formula.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
        line.Refuse(kSerialNumber, "begins as a spreadsheet formula does");
    }
    return std::string(text);
}

// The order is fixed by need: the form is checked against the series, the denomination against
// both, the date against the series. It also decides which of several bad fields is reported,
// since the first one throws.
Bond ReadBond(const Line& line) {
    Bond bond;
    bond.line = line.Number();
    bond.series = ReadSeries(line);
    bond.form = ReadForm(line, bond.series);
    bond.denominationCents = ReadDenomination(line, bond.series, bond.form);
    bond.issue = ReadIssueDate(line, bond.series);
    bond.serialNumber = ReadSerialNumber(line);
    return bond;
}

}  // namespace

Bond ReadBondFields(const BondFields& fields) {
    const std::vector<std::string> cells = {fields.series, fields.denomination, fields.issueDate,
                                            fields.serialNumber, fields.form};
    // The cells above are listed in the order of `Column`, so each column maps to its own index
    // and none is absent.
    const std::array<std::optional<std::size_t>, 5> columns = {0, 1, 2, 3, 4};
    const std::vector<std::string> names(kColumnNames.begin(), kColumnNames.end());
    for (const std::string& cell : cells) {
        // `ReadBonds` makes this check for each row it reads; typed fields don't pass through it,
        // so it is repeated here before anything is quoted in a UTF-8 message.
        if (!IsText(cell)) throw BondsFileError("A field is not text");
    }
    return ReadBond(Line(0, cells, columns, names));
}

BondFields FieldsOf(const Bond& bond) {
    // Filled by position, so the order must follow the members of `BondFields`.
    return {std::string(SeriesName(bond.series)), DenominationText(bond), bond.issue.SlashText(),
            bond.serialNumber, FormName(bond.form)};
}

std::vector<Bond> ReadBonds(ByteSource& source) {
    BoundedSource bounded(source);
    CsvReader reader(bounded);
    PendingIoCode pending;
    std::vector<std::string> cells;
    // Reads one row into `cells` and makes the checks common to the header and the bonds. They run
    // even when no row was found, because an oversized file looks like an ordinary end and would
    // otherwise give a silently shortened list.
    const auto next = [&] {
        bool found = false;
        pending.Record(reader.Next(cells, found));
        pending.Check();
        if (bounded.TooLarge()) {
            throw BondsFileError("The bonds file is larger than 4 MiB, which no list of bonds is");
        }
        // Starts from the number of fields to allow one byte each for separators: fields of 2, 4
        // and 7 bytes count as 16.
        std::size_t bytes = cells.size();
        for (const std::string& cell : cells) bytes += cell.size();
        if (reader.Overlong() || bytes > kBondsLineLimit) {
            throw BondsFileError("Line " + std::to_string(reader.Line()) +
                                 " of the bonds file is longer than 4 KiB");
        }
        for (const std::string& cell : cells) {
            if (!IsText(cell)) {
                throw BondsFileError("The bonds file is not a text file (line " +
                                     std::to_string(reader.Line()) + ")");
            }
        }
        return found;
    };
    if (!next()) throw BondsFileError("The bonds file is empty; its first line names its columns");

    // The columns of the first line, by name.
    std::vector<std::string> names = cells;
    // Removed before the names are compared; left in place, it would be part of the first name and
    // that column would not be found.
    if (!names.empty() && names.front().starts_with("\xEF\xBB\xBF")) names.front().erase(0, 3);
    for (std::string& name : names) name = std::string(TrimBlanks(name));
    std::array<std::optional<std::size_t>, 5> columns;
    for (std::size_t k = 0; k < kColumnNames.size(); ++k) {
        // The scan goes on after a match, which is how a second column of the same name is
        // noticed. Names that match none of the five are never recorded, so their cells are
        // ignored.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!SameIgnoringCase(names[i], kColumnNames[k])) continue;
            if (columns[k]) {
                throw BondsFileError("Line 1 of the bonds file names the column " +
                                     std::string(kColumnNames[k]) + " twice");
            }
            columns[k] = i;
        }
        if (k < kRequiredColumns && !columns[k]) {
            throw BondsFileError(
                "Line 1 of the bonds file names no column " + std::string(kColumnNames[k]) +
                "; it names the columns Series, Denomination and Issue Date (and Serial Number "
                "and Form, where it has them)");
        }
    }

    std::vector<Bond> bonds;
    while (next()) {
        // A row without any cells counts as blank too. This comes before the count check, so a
        // blank row with fewer separators than the header is skipped, not refused.
        const bool blank = std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
            return TrimBlanks(cell).empty();
        });
        if (blank) continue;
        if (cells.size() != names.size()) {
            throw BondsFileError("Line " + std::to_string(reader.Line()) +
                                 " of the bonds file has " + std::to_string(cells.size()) +
                                 (cells.size() == 1 ? " field" : " fields") +
                                 " where its first line names " + std::to_string(names.size()));
        }
        // Tested before the row is added: the 10000th bond is accepted, the next one refused.
        // Blank rows don't count.
        if (bonds.size() == kBondsLimit) {
            throw BondsFileError("The bonds file holds more than 10000 bonds");
        }
        bonds.push_back(ReadBond(Line(reader.Line(), cells, columns, names)));
    }
    return bonds;
}

std::vector<Bond> ReadBondsFile(const std::string& path, FileSystem& files) {
    PendingIoCode pending;
    FileHandle file = 0;
    pending.Record(files.OpenForReading(path, file));
    pending.Check();
    FileByteSource source(files, file);
    std::vector<Bond> bonds;
    try {
        bonds = ReadBonds(source);
    } catch (...) {
        // The result of this close is dropped so that the failure already under way reaches the
        // caller; after a good read, a failed close is reported below.
        files.Close(file);
        throw;
    }
    pending.Record(files.Close(file));
    pending.Check();
    return bonds;
}

std::string FormName(BondForm form) {
    return form == BondForm::Electronic ? "electronic" : "paper";
}

std::string DenominationText(const Bond& bond) {
    const std::int64_t cents = bond.denominationCents;
    std::string text = std::to_string(cents / 100);
    // The amount of an electronic bond shows its cents even when they are zero: 10000 cents is
    // "100.00", but "100" for paper. The remainder is padded, so 2505 gives "25.05" and not
    // "25.5".
    if (bond.form == BondForm::Electronic || cents % 100 != 0) {
        const std::string fraction = std::to_string(cents % 100);
        text += (fraction.size() == 1 ? ".0" : ".") + fraction;
    }
    return text;
}

std::string CsvField(std::string_view text) {
    // Text without these characters goes out unchanged. Otherwise a"b becomes "a""b", which a CSV
    // reader turns back into the original.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string BondsFileText(const std::vector<Bond>& bonds) {
    std::string text = "Series,Denomination,Issue Date,Serial Number,Form\r\n";
    for (const Bond& bond : bonds) {
        const BondFields fields = FieldsOf(bond);
        // Only the serial number is free text and may need quoting. The fields must stay in the
        // order of the header line above, since the reader assigns them by position under its
        // names.
        text += fields.series + "," + fields.denomination + "," + fields.issueDate + "," +
                CsvField(fields.serialNumber) + "," + fields.form + "\r\n";
    }
    return text;
}

}  // namespace marrowick
