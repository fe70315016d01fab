#pragma once

// Where and how a download from the Fiscal Data API is made.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace marrowick {

// The Treasury's Fiscal Data API; the data set's endpoint lies below it.
inline constexpr std::string_view kTreasuryApiBase =
    "https://api.fiscaldata.treasury.gov/services/api/fiscal_service";

struct FetchOptions {
    // The API's address, without the data set's path (a mirror or proxy with
    // the same interface may stand in for the Treasury's).
    std::string apiBase{kTreasuryApiBase};
    // Per request; a request that runs out of time is tried once more.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds timeout = std::chrono::minutes(5);
    // Before the one retry of a request that timed out or met a 5xx answer.
    std::chrono::milliseconds retryPause = std::chrono::seconds(5);
    // Records asked for per page; the server may send fewer.
    std::uint64_t pageSize = 10000;
    // Called after each page with the records received so far and the total.
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

}  // namespace marrowick
