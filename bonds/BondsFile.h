#pragma once

// The bonds file: a CSV list of the bonds a user holds, the shape of the
// inventory that the Treasury's retired desktop program exported.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bonds/Bonds.h"
#include "conversion/ByteSource.h"
#include "conversion/CsvReader.h"
#include "conversion/Failures.h"
#include "conversion/FileLayer.h"

namespace marrowick {

// A bonds file that cannot be read, naming the line and the field. UTF-8:
// it quotes the file's own text.
class BondsFileError : public ConversionFailure {
  public:
    explicit BondsFileError(std::string message)
        : ConversionFailure(std::move(message), MessageEncoding::Utf8) {}
};

// The bounds of a bonds file: no inventory comes near them.
inline constexpr std::size_t kBondsFileLimit = std::size_t{4} << 20;  // bytes
inline constexpr std::size_t kBondsLineLimit = 4096;  // bytes of one line, its line end aside
inline constexpr std::size_t kBondsLimit = 10000;

// The columns of a bonds file that a bond is read from.
enum class BondColumn : std::size_t {
    Series,
    Denomination,
    IssueDate,
    SerialNumber,
    Form,
    Redeemed
};
inline constexpr std::size_t kBondColumnCount = 6;
inline constexpr std::array<std::string_view, kBondColumnCount> kBondColumnNames = {
    "Series", "Denomination", "Issue Date", "Serial Number", "Form", "Redeemed"};

// A bonds file as it was written: its columns, every row's cells, and how it
// separates them, so that it is written back with nothing lost.
struct BondsSheet {
    struct Row {
        std::vector<std::string> cells;  // as the file holds them, blanks kept
        std::size_t line = 0;            // its line in the file; 0 for a row typed in
    };
    // The names of line 1, as spelled there, and the line itself.
    std::vector<std::string> columns;
    std::string headerLine;
    // Where each column a bond is read from lies; none where the file lacks it.
    std::array<std::optional<std::size_t>, kBondColumnCount> known;
    // Columns the file had; those after them were added for fields typed in.
    std::size_t fileColumns = 0;
    char separator = ',';
    std::string lineEnd = "\r\n";
    bool byteOrderMark = false;
    std::vector<Row> rows;
};

// The sheet of a bonds file's text. Its first line names the columns, in any
// order, any case, blanks around the names ignored: Series, Denomination and
// Issue Date, and Serial Number and Form if it has them; other columns are
// kept as they are. The separator is the comma, the semicolon or the tab,
// whichever line 1 uses; the text UTF-8 (a byte-order mark passed over),
// UTF-16 with its byte-order mark, or else Windows-1252. Rows that are empty
// (or hold only empty fields, as a spreadsheet saves a blank row) are
// dropped. Throws BondsFileError for a file that is not text, past the
// bounds above, with a quote not closed, or whose first line lacks a
// column; FileIoError when a read fails.
BondsSheet ReadBondsSheet(ByteSource& source);

// The bond of a row of `sheet`:
// - Series: E, EE, I or S (savings notes; SN too), any case;
// - Denomination: a paper bond's face value in whole dollars, a multiple of
//   25 (10 too for E) up to $10,000 ($100 for savings notes); an electronic
//   bond's amount paid, at least $25.00, to the cent; "$" and thousands
//   separators allowed (with the semicolon separator, "1.234,56");
// - Issue Date: a month as Period::ParseWritten reads it, within the months
//   the series was issued and not after this month;
// - Serial Number: any text without control characters (C0, C1, line and
//   paragraph separators, direction controls), not beginning as a
//   spreadsheet formula would (=, +, -, @);
// - Form: paper (the default) or electronic (EE and I only), any case;
// - Redeemed: the month the bond was cashed, written as Issue Date is, not
//   before it nor after this month; empty while it is held.
// Throws BondsFileError naming the line and the column for the first thing
// wrong, or a row with another number of fields than the first line.
Bond BondOfRow(const BondsSheet& sheet, const BondsSheet::Row& row);

// The bonds of a bonds file's text, in the order of the file: every row a
// bond (the first that is none throws), and at least one.
std::vector<Bond> ReadBonds(ByteSource& source);

// One bond's fields as typed in, by the columns of a bonds file.
struct BondFields {
    std::string series;
    std::string denomination;
    std::string issueDate;
    std::string serialNumber;
    std::string form;
    std::string redeemed;
};

// The bond of `fields` by the rules of a bonds file's line (with `decimalComma`
// the denomination is written as with the semicolon separator); throws
// BondsFileError saying what is wrong with which field, without a line.
Bond ReadBondFields(const BondFields& fields, bool decimalComma = false);
// `bond`'s fields as a bonds file writes them.
BondFields FieldsOf(const Bond& bond);

// The same for the file at `path` (empty: standard input). A failure to open
// or read it names the file.
BondsSheet ReadBondsSheetFile(const std::string& path, FileSystem& files = HostFileSystem());
std::vector<Bond> ReadBondsFile(const std::string& path, FileSystem& files = HostFileSystem());

// One bond's fields as a bonds file writes them: "EE", "electronic",
// "100" (paper) or "25.37" (electronic), "01/1999".
std::string FormName(BondForm form);
std::string DenominationText(const Bond& bond);

// The text of `sheet` in UTF-8 as it was written (its separator, line end
// and byte-order mark): line 1, then a row per line. Columns added after the
// file's are written only where a row holds something in them.
std::string BondsSheetText(const BondsSheet& sheet);

// The text of a bonds file of `bonds`, which ReadBonds reads back as they
// are: the columns Series, Denomination, Issue Date, Serial Number, Form,
// lines ended by CR LF.
std::string BondsFileText(const std::vector<Bond>& bonds);

// Whether `head`, the first bytes of a file, begin as a bonds file does: a
// first line that names the columns a bond is read from. A report, which
// names them too after its Serial Number, is none.
bool HoldsBondsSheet(const std::string& head);

}  // namespace marrowick
