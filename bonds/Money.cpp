// Amounts of money as text.
#include "bonds/Money.h"

namespace marrowick {

std::string MoneyText(std::int64_t cents) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
    const std::string fraction = std::to_string(magnitude % 100);
    // -305 splits into 3 and "5", so the zero put before a one-digit fraction gives "-3.05".
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) +
           (fraction.size() == 1 ? ".0" : ".") + fraction;
}

std::string DollarsText(std::int64_t cents) {
    std::string text = MoneyText(cents < 0 ? -cents : cents);
    // `at` starts on the point; "12184.00" gets its comma at 2, and the bound keeps "184.00" from
    // starting with one.
    for (std::size_t at = text.size() - 3; at > 3; at -= 3) text.insert(at - 3, ",");
    return (cents < 0 ? "-$" : "$") + text;
}

}  // namespace marrowick
