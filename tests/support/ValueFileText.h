#pragma once

// Texts of value files and price lists, built for fixtures.

#include <string>
#include <vector>

namespace marrowick::test {

// A classic value-file row: `head` (series, value year and month, issue
// year), then the value fields as given, then CR LF.
std::string ValueRow(const std::string& head, const std::vector<std::string>& values);

// The same with all twelve value fields holding `value`.
std::string ValueRow(const std::string& head, const std::string& value);

// The twelve price lines of a row whose months all have the price text
// `price`: "199901EE, 0.493600, 06/2004" CR LF and so on.
std::string PriceLinesOf(const std::string& issueYear, const std::string& series,
                         const std::string& price, const std::string& date);

}  // namespace marrowick::test
