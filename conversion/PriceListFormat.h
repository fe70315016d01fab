#pragma once

// The programs a price list is written for, and what each one's file needs.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace marrowick {

// The program that imports the price list: each reads its own shape of line.
enum class PriceProgram { Quicken, GnuCash, Hledger, Ledger, Beancount, Moneydance };

// The shape of a price list: the program's lines and, for GnuCash, the
// namespace that the bonds' securities have in the user's book.
struct PriceListFormat {
    static constexpr std::string_view kDefaultNamespace = "SAVINGSBOND";

    PriceProgram program = PriceProgram::Quicken;
    std::string gnuCashNamespace = std::string(kDefaultNamespace);
};

// Each program with the name the command line gives it, in the order the
// documents list them; Quicken, the default, first.
struct PriceProgramName {
    PriceProgram program;
    std::string_view name;
};
inline constexpr std::array<PriceProgramName, 6> kPriceProgramNames = {{
    {PriceProgram::Quicken, "quicken"},
    {PriceProgram::GnuCash, "gnucash"},
    {PriceProgram::Hledger, "hledger"},
    {PriceProgram::Ledger, "ledger"},
    {PriceProgram::Beancount, "beancount"},
    {PriceProgram::Moneydance, "moneydance"},
}};

// The program of a command-line name, exactly as listed; nothing for another.
std::optional<PriceProgram> PriceProgramNamed(std::string_view name);

// Whether `name` can stand as the namespace field of a GnuCash price line
// as it is: not empty, and no comma, double quote or line break, which would
// end or reshape its CSV field.
bool IsUsableGnuCashNamespace(std::string_view name);

// The line that names the columns, written once before the first price
// line; empty for a program whose file has none.
std::string_view PriceListHeader(PriceProgram program);

// CR LF for Quicken, as it has always been; LF for the others, on every system.
std::string_view PriceListLineEnd(PriceProgram program);

}  // namespace marrowick
