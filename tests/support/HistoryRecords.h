#pragma once

// A history of many months made from the one real month's records, for the
// tests' server and the benchmarks.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace marrowick::test {

// The records of `month` (an answer's "data", all of one period) repeated
// for the `count` months that end with `last` ("YYYY-MM"), oldest first.
// Each copy carries its own period, year and month, and its amounts are
// raised by as many cents as its month lies before `last` (nothing to pay
// and no value stay so), so that no two months agree.
nlohmann::ordered_json HistoryRecords(const nlohmann::ordered_json& month, const std::string& last,
                                      std::size_t count);

// The period `months` months before `period` ("YYYY-MM").
std::string PeriodBefore(const std::string& period, std::size_t months);

}  // namespace marrowick::test
