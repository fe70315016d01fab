// Texts of value files and price lists, built for fixtures.
#include "tests/support/ValueFileText.h"

namespace marrowick::test {

// Joins the fixture texts from parts taken as given, with no padding or check of widths, and ends
// every line with CR LF on any system.
std::string ValueRow(const std::string& head, const std::vector<std::string>& values) {
    std::string row = head;
    for (const std::string& value : values) row += value;
    return row + "\r\n";
}

std::string ValueRow(const std::string& head, const std::string& value) {
    return ValueRow(head, std::vector<std::string>(12, value));
}

std::string PriceLinesOf(const std::string& issueYear, const std::string& series,
                         const std::string& price, const std::string& date) {
    std::string lines;
    for (int month = 1; month <= 12; ++month) {
        // Months below 10 get a zero, so 9 and 10 of 1999 give 199909 and 199910.
        lines += issueYear + (month < 10 ? "0" : "") + std::to_string(month) + series + ", " +
                 price + ", " + date + "\r\n";
    }
    return lines;
}

}  // namespace marrowick::test
