#pragma once

// The bonds file: a CSV list of the bonds a user holds, the shape of the
// inventory that the Treasury's retired desktop program exported.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Bonds.h"
#include "conversion/ByteSource.h"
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
inline constexpr std::size_t kBondsLineLimit = 4096;                  // bytes of one line
inline constexpr std::size_t kBondsLimit = 10000;

// The bonds of a bonds file's text, in the order of the file. Its first line
// names the columns, in any order, any case, blanks around the names
// ignored: Series, Denomination and Issue Date, and Serial Number and Form
// if it has them; other columns are passed over. Each further line is one
// bond; lines that are empty (or hold only empty fields, as a spreadsheet
// saves a blank row) are skipped. A UTF-8 byte-order mark is passed over.
// - Series: E, EE, I or S (savings notes; SN too), any case;
// - Denomination: a paper bond's face value in whole dollars, a multiple of
//   25 (10 too for E) up to $10,000 ($100 for savings notes); an electronic
//   bond's amount paid, at least $25.00, to the cent; "$" and thousands
//   commas allowed;
// - Issue Date: MM/YYYY (M/YYYY too) or YYYY-MM, within the months the
//   series was issued;
// - Serial Number: any text without control characters, not beginning as a
//   spreadsheet formula would (=, +, -, @);
// - Form: paper (the default) or electronic (EE and I only), any case.
// Throws BondsFileError naming the line and the column for the first thing
// wrong: a missing column, a row with another number of fields than the
// first line, a value above, a file that is not text, or a file past the
// bounds above. Throws FileIoError when a read fails.
std::vector<Bond> ReadBonds(ByteSource& source);

// One bond's fields as typed in, by the columns of a bonds file.
struct BondFields {
    std::string series;
    std::string denomination;
    std::string issueDate;
    std::string serialNumber;
    std::string form;
};

// The bond of `fields` by the rules of a bonds file's line; throws
// BondsFileError saying what is wrong with which field, without a line.
Bond ReadBondFields(const BondFields& fields);
// `bond`'s fields as a bonds file writes them.
BondFields FieldsOf(const Bond& bond);

// The same for the file at `path` (empty: standard input).
std::vector<Bond> ReadBondsFile(const std::string& path, FileSystem& files = HostFileSystem());

// One bond's fields as a bonds file writes them: "EE", "electronic",
// "100" (paper) or "25.37" (electronic), "01/1999".
std::string FormName(BondForm form);
std::string DenominationText(const Bond& bond);

// The text of a bonds file of `bonds`, which ReadBonds reads back as they
// are: the columns Series, Denomination, Issue Date, Serial Number, Form,
// lines ended by CR LF.
std::string BondsFileText(const std::vector<Bond>& bonds);

// A CSV field as written: quoted when it holds a comma, a quote or a line
// end, its quotes doubled.
std::string CsvField(std::string_view text);

}  // namespace marrowick
