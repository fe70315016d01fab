#pragma once

// The programs a price list is written for: one row each, read by the
// conversion, the command line, the window and the help.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace marrowick {

// The program that imports the price list: each reads its own shape of line.
enum class PriceProgram { Quicken, GnuCash, Hledger, Ledger, Beancount, Moneydance };

// Everything that sets one program's price list apart from another's. A line
// is the text before the symbol, the symbol (issue year, month, series), the
// text between it and the price, the price, and the text after it; in those
// three texts {YYYY} and {MM} stand for the value year and month and {NS}
// for GnuCash's namespace.
struct PriceProgramRow {
    PriceProgram program;
    std::string_view name;         // on the command line
    std::string_view displayName;  // in the documents
    std::string_view saveLabel;    // the Save dialog's file type
    std::string_view header;       // the line that names the columns, or none
    std::string_view lineEnd;
    std::string_view beforeSymbol;
    std::string_view beforePrice;
    std::string_view afterPrice;
};

// In the order the documents list them; Quicken, the default, first. Its
// lines end in CR LF, as they always have; the others' in LF, on every system.
inline constexpr std::array<PriceProgramRow, 6> kPricePrograms = {{
    {PriceProgram::Quicken, "quicken", "Quicken", "Quicken price list", "", "\r\n", "", ", ",
     ", {MM}/{YYYY}"},
    // The header names GnuCash's own column types, so that each column is
    // given the type its header names.
    {PriceProgram::GnuCash, "gnucash", "GnuCash", "GnuCash price import (CSV)",
     "Date,From Namespace,From Symbol,Amount,Currency To", "\n", "{YYYY}-{MM}-01,{NS},", ",",
     ",USD"},
    // Quoted: a commodity symbol that holds digits must be.
    {PriceProgram::Hledger, "hledger", "hledger", "hledger prices (journal)", "", "\n",
     "P {YYYY}-{MM}-01 \"", "\" $", ""},
    {PriceProgram::Ledger, "ledger", "Ledger", "Ledger price database", "", "\n",
     "P {YYYY}/{MM}/01 \"", "\" $", ""},
    // A commodity must begin with a capital letter; the symbol begins with the year.
    {PriceProgram::Beancount, "beancount", "Beancount", "Beancount prices", "", "\n",
     "{YYYY}-{MM}-01 price SB", " ", " USD"},
    // The extension matches its Ticker, Date and Price fields by these names.
    {PriceProgram::Moneydance, "moneydance", "Moneydance", "Moneydance price history (CSV)",
     "Ticker,Date,Price", "\n", "", ",{YYYY}-{MM}-01,", ""},
}};

// The row of `program`.
const PriceProgramRow& RowOf(PriceProgram program);

// The shape of a price list: the program's lines and, for GnuCash, the
// namespace that the bonds' securities have in the user's book.
struct PriceListFormat {
    static constexpr std::string_view kDefaultNamespace = "SAVINGSBOND";

    PriceProgram program = PriceProgram::Quicken;
    std::string gnuCashNamespace = std::string(kDefaultNamespace);
};

// The program of a command-line name, exactly as listed; nothing for another.
std::optional<PriceProgram> PriceProgramNamed(std::string_view name);

// Whether `name` can stand as the namespace field of a GnuCash price line
// as it is: not empty, and no comma, double quote or line break, which would
// end or reshape its CSV field.
bool IsUsableGnuCashNamespace(std::string_view name);

// The line that names the columns, written once before the first price
// line; empty for a program whose file has none.
std::string_view PriceListHeader(PriceProgram program);

// CR LF for Quicken, LF for the others.
std::string_view PriceListLineEnd(PriceProgram program);

// `text` of a row (beforeSymbol, beforePrice or afterPrice) with the value
// year, the value month and GnuCash's namespace put in.
std::string ExpandLineText(std::string_view text, std::string_view valueYear,
                           std::string_view valueMonth, std::string_view gnuCashNamespace);

}  // namespace marrowick
