#pragma once

// Which lines a price list holds, beside the shape its program gives them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Period.h"

namespace marrowick {

// How a price list and a report price a month that the table marks NO PAY
// (a bond in its first months): 0, as the table says, or the issue price.
enum class NoPayPricing { Zero, IssuePrice };

struct PriceListSelection {
    // Only the lines of these symbols (issue year, month and series text:
    // "199901EE"), in the order of the full list, each up to the value
    // month given (a bond cashed then) or to the newest; every line when none.
    std::optional<std::map<std::string, std::optional<Period>>> held;
    // How a month the table marks NO PAY is priced.
    NoPayPricing noPay = NoPayPricing::Zero;
};

// What a front end says of held symbols the values lack.
std::string HeldMissingWarning(const std::vector<std::string>& missing);

}  // namespace marrowick
