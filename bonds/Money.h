#pragma once

// Amounts of money as text: every amount is whole cents, written in one of
// two ways.

#include <cstdint>
#include <string>

namespace marrowick {

// "7216.00", "-3.05": cents as dollars with two decimals, as files hold them.
std::string MoneyText(std::int64_t cents);
// "$12,184.00": cents as a person reads dollars.
std::string DollarsText(std::int64_t cents);

}  // namespace marrowick
