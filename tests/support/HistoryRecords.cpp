// Many months of records from one real month's.
#include "tests/support/HistoryRecords.h"

namespace marrowick::test {

// Repeats one month's records under earlier periods, stepping back by a running count of months so
// that a year's turn needs no case of its own.
std::string PeriodBefore(const std::string& period, std::size_t months) {
    // "2021-01" less 2 months: 2021 * 12 + 0 - 2 = 24250, which is year 2020, remainder 10, so
    // "2020-11".
    const long index = std::stol(period.substr(0, 4)) * 12 + std::stol(period.substr(5, 2)) - 1 -
                       static_cast<long>(months);
    const std::string month = std::to_string(index % 12 + 1);
    return std::to_string(index / 12) + "-" + (month.size() == 1 ? "0" : "") + month;
}

nlohmann::ordered_json HistoryRecords(const nlohmann::ordered_json& month, const std::string& last,
                                      std::size_t count) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    // Tested before it is decremented, so `back` runs from count - 1 down to 0, and a count of 0
    // gives an empty array.
    for (std::size_t back = count; back-- > 0;) {
        const std::string period = PeriodBefore(last, back);
        for (nlohmann::ordered_json record : month) {
            record["redemp_period"] = period;
            record["redemption_year"] = period.substr(0, 4);
            // Through a number to drop the leading zero: "06" becomes "6".
            record["redemption_month"] = std::to_string(std::stoi(period.substr(5, 2)));
            for (auto& [key, value] : record.items()) {
                if (!key.ends_with("_amt") || !value.is_string()) continue;
                const std::string amount = value.get<std::string>();
                if (amount == "null" || amount == "0.00") continue;
                const std::size_t point = amount.find('.');
                // Whole cents carry exactly: "99.98" with `back` 3 is 9998 + 3 = 10001, written
                // "100.01". The amount needs two decimals.
                const long cents = std::stol(amount.substr(0, point)) * 100 +
                                   std::stol(amount.substr(point + 1)) + static_cast<long>(back);
                const std::string fraction = std::to_string(cents % 100);
                value = std::to_string(cents / 100) + "." + (fraction.size() == 1 ? "0" : "") +
                        fraction;
            }
            records.push_back(std::move(record));
        }
    }
    return records;
}

}  // namespace marrowick::test
