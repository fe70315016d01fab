#pragma once

// Where and how a download from the Fiscal Data API is made, and its bounds.

#include <atomic>
#include <chrono>
#include <cstddef>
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
    // A request during which no byte arrives for this long has stalled and
    // counts as out of time (judged about once a second).
    std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
    // Before the one retry of a request that timed out or met a 5xx answer.
    std::chrono::milliseconds retryPause = std::chrono::seconds(5);
    // The whole download, every page and retry included: the data set's
    // whole history is about 22 MB in five pages.
    std::chrono::milliseconds deadline = std::chrono::minutes(15);
    // Records asked for per page; the server may send fewer.
    std::uint64_t pageSize = 10000;
    // Pages of one download at most: twenty times what the whole history
    // needs at the page size above.
    std::uint64_t maxPages = 100;
    // The answers of one download together, in bytes.
    std::size_t maxBytes = std::size_t{256} << 20;
    // Certificates to check HTTPS servers against instead of the system's;
    // empty for the system's (a test's own server names its own).
    std::string caFile;
    // Set by another thread to cancel the download: it ends within a tenth
    // of a second of a request, and before anything is written.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each page with the records received so far and the total.
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

}  // namespace marrowick
