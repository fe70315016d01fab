// The programs a price list is written for, and what each one's file needs.
#include "conversion/PriceListFormat.h"

namespace marrowick {

std::optional<PriceProgram> PriceProgramNamed(std::string_view name) {
    for (const PriceProgramName& entry : kPriceProgramNames) {
        if (entry.name == name) return entry.program;
    }
    return std::nullopt;
}

bool IsUsableGnuCashNamespace(std::string_view name) {
    return !name.empty() && name.find_first_of(",\"\r\n") == std::string_view::npos;
}

std::string_view PriceListHeader(PriceProgram program) {
    switch (program) {
        case PriceProgram::GnuCash:
            // The names of GnuCash's own column types, so that each column is
            // given the type its header names.
            return "Date,From Namespace,From Symbol,Amount,Currency To";
        case PriceProgram::Moneydance:
            // The extension matches its Ticker, Date and Price fields by these names.
            return "Ticker,Date,Price";
        case PriceProgram::Quicken:
        case PriceProgram::Hledger:
        case PriceProgram::Ledger:
        case PriceProgram::Beancount:
            break;
    }
    return {};
}

std::string_view PriceListLineEnd(PriceProgram program) {
    return program == PriceProgram::Quicken ? "\r\n" : "\n";
}

}  // namespace marrowick
