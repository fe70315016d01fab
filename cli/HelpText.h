#pragma once

// What marrowick-convert says of itself: its usage and its help, with the
// steps of importing a list into each program.

#include <string>
#include <string_view>

namespace marrowick {

// The usage lines, for --help and after a usage error.
std::string_view UsageText();
// The help after them, every program of the table of price lists included.
std::string HelpText();

}  // namespace marrowick
