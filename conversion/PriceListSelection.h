#pragma once

// Which lines a price list holds, beside the shape its program gives them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/Bonds.h"

namespace marrowick {

struct PriceListSelection {
    // Only the lines of these symbols (issue year, month and series text:
    // "199901EE"), in the order of the full list; every line when none.
    std::optional<std::set<std::string>> held;
    // How a month the table marks NO PAY is priced.
    NoPayPricing noPay = NoPayPricing::Zero;
};

// The symbols of `bonds`, each once.
std::set<std::string> HeldSymbols(const std::vector<Bond>& bonds);

// What a run wrote: its price lines, and the held symbols it met in none of
// them (the values lack them), in their order.
struct PriceListWritten {
    std::uint64_t lines = 0;
    std::vector<std::string> heldMissing;
};

// What a front end says of held symbols the values lack.
std::string HeldMissingWarning(const std::vector<std::string>& missing);

}  // namespace marrowick
