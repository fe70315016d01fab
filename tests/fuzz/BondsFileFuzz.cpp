// The bonds file reader over any bytes, read in pieces of any size: it
// refuses with a message or gives bonds its rules allow, and what it gives
// is written back and read again to the same bonds. The input: byte 0 sets
// the size of the host's reads (its value + 1), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bonds/BondsFile.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick::test {
namespace {

std::vector<Bond> Read(const std::string& text, std::size_t readLimit, bool& refused) {
    MemoryFileSource source({.bytes = text, .readLimit = readLimit});
    refused = false;
    try {
        return ReadBonds(source);
    } catch (const ConversionFailure& failure) {
        Require(!failure.Message().empty(), "a refusal without a message");
        refused = true;
        return {};
    }
}

bool Same(const Bond& a, const Bond& b) {
    return a.series == b.series && a.form == b.form && a.denominationCents == b.denominationCents &&
           a.issue == b.issue && a.serialNumber == b.serialNumber;
}

void Check(const std::string& text, std::size_t readLimit) {
    bool refused = false;
    const std::vector<Bond> bonds = Read(text, readLimit, refused);
    bool wholeRefused = false;
    const std::vector<Bond> whole = Read(text, MemoryFileSystem::kNoReadLimit, wholeRefused);
    Require(refused == wholeRefused && bonds.size() == whole.size(),
            "the size of the host's reads changed the result");
    if (refused) return;
    Require(bonds.size() <= kBondsLimit, "more bonds than the bound");
    for (const Bond& bond : bonds) {
        const std::int64_t cents = bond.denominationCents;
        if (bond.form == BondForm::Paper) {
            Require(cents > 0 && cents % 100 == 0 &&
                        (cents % 2500 == 0 || (bond.series == BondSeries::E && cents == 1000)),
                    "a paper denomination the series never had");
        } else {
            Require(
                cents >= 2500 && (bond.series == BondSeries::EE || bond.series == BondSeries::I),
                "an electronic bond the rules refuse");
        }
        Require(bond.issue >= FirstIssue(bond.series), "an issue date before the series began");
    }
    // What the window saves, the command line reads back.
    bool again = false;
    const std::vector<Bond> reread = Read(BondsFileText(bonds), 7, again);
    Require(!again && reread.size() == bonds.size(), "a written bonds file is refused");
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        Require(Same(reread[i], bonds[i]), "a bond reads back otherwise than it was written");
    }
}

// A sheet saved as the window saves it reads back to the same columns and
// cells: nothing of the file is lost.
void CheckSheet(const std::string& text) {
    BondsSheet sheet;
    try {
        TextSource source(text);
        sheet = ReadBondsSheet(source);
    } catch (const ConversionFailure&) {
        return;
    }
    const std::string saved = BondsSheetText(sheet);
    TextSource again(saved);
    const BondsSheet reread = ReadBondsSheet(again);
    Require(reread.columns == sheet.columns && reread.rows.size() == sheet.rows.size(),
            "a saved sheet reads back with other columns or rows");
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        Require(reread.rows[i].cells == sheet.rows[i].cells,
                "a saved sheet reads back with other cells");
    }
}

}  // namespace
}  // namespace marrowick::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    marrowick::test::Check(text, static_cast<std::size_t>(data[0]) + 1);
    marrowick::test::CheckSheet(text);
    return 0;
}
