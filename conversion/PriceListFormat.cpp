// The programs a price list is written for, and what each one's file needs.
#include "conversion/PriceListFormat.h"

namespace marrowick {

// Searches kPricePrograms by enumerator, so the table's order doesn't matter to a match. The
// reference is to the table itself and stays valid for the whole run.
const PriceProgramRow& RowOf(PriceProgram program) {
    for (const PriceProgramRow& row : kPricePrograms) {
        if (row.program == program) return row;
    }
    // An enumerator without a row falls back to the first one, Quicken, so callers need no check.
    return kPricePrograms.front();
}

// The comparison is case-sensitive: "ledger" is found, "Ledger" is not.
std::optional<PriceProgram> PriceProgramNamed(std::string_view name) {
    for (const PriceProgramRow& row : kPricePrograms) {
        if (row.name == name) return row.program;
    }
    return std::nullopt;
}

bool IsUsableGnuCashNamespace(std::string_view name) {
    return !name.empty() && name.find_first_of(",\"\r\n") == std::string_view::npos;
}

std::string_view PriceListHeader(PriceProgram program) { return RowOf(program).header; }

std::string_view PriceListLineEnd(PriceProgram program) { return RowOf(program).lineEnd; }

// Copies text up to each brace, then swaps the mark found there: "{YYYY}-{MM}-01,{NS}," with 2024,
// 05 and SAVINGSBOND gives "2024-05-01,SAVINGSBOND,". Inserted values go straight to the result
// and are not searched for marks.
std::string ExpandLineText(std::string_view text, std::string_view valueYear,
                           std::string_view valueMonth, std::string_view gnuCashNamespace) {
    std::string expanded;
    expanded.reserve(text.size() + gnuCashNamespace.size());
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        expanded.append(text.substr(0, open));
        // With no brace left, the append above has already taken the whole rest.
        if (open == std::string_view::npos) break;
        text.remove_prefix(open);
        if (text.starts_with("{YYYY}")) {
            expanded.append(valueYear);
            text.remove_prefix(6);
        } else if (text.starts_with("{MM}")) {
            expanded.append(valueMonth);
            text.remove_prefix(4);
        } else if (text.starts_with("{NS}")) {
            expanded.append(gnuCashNamespace);
            text.remove_prefix(4);
        } else {
            // A brace that opens no known mark is kept as text; dropping it from the input keeps
            // the loop moving.
            expanded += '{';
            text.remove_prefix(1);
        }
    }
    return expanded;
}

}  // namespace marrowick
