#pragma once

// What crosses between a program and its download part, a library loaded at
// run time: the request and its options going in, the outcome coming back,
// and the part's two entry points. The two sides are built together; the
// part answers the version of this interface it was built with (a hash of
// this header and of the project's headers it includes, computed when the
// build is configured), and a part of another version is never called.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Failures.h"
#include "conversion/Period.h"
#include "conversion/PriceListFormat.h"
#include "conversion/PriceListSelection.h"

namespace marrowick {

// The Treasury's Fiscal Data API; the data set's endpoint lies below it.
inline constexpr std::string_view kTreasuryApiBase =
    "https://api.fiscaldata.treasury.gov/services/api/fiscal_service";

// The months a download asks for: the latest month, one month, a range from
// a month to a month or to the newest, or every month published.
struct PeriodRange {
    // The newest month published, alone.
    bool latest = false;
    // The first and last month asked for: nothing for the first published,
    // nothing for the newest published.
    std::optional<Period> first;
    std::optional<Period> last;

    static PeriodRange Latest() noexcept {
        PeriodRange range;
        range.latest = true;
        return range;
    }
    // From `first` to `last`, either open; both open is every month.
    static PeriodRange Between(std::optional<Period> first, std::optional<Period> last) noexcept {
        PeriodRange range;
        range.first = first;
        range.last = last;
        return range;
    }

    // "2023-05", "2019-01 to 2023-05", "2019-01 on", "every month", "the
    // latest month": the months as a message names them.
    std::string Text() const;
};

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
    // Records asked for per page; the server may send fewer, never more.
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
    // of a second of a request or of a row written, and leaves every file as
    // it was.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each page with the records received so far and the total.
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

struct DownloadRequest {
    // The months asked for; "latest" is found out first.
    PeriodRange period;
    // The price list; empty for standard output.
    std::string outputPath;
    // Where to keep the downloaded records as one JSON document, if anywhere;
    // empty for standard output.
    std::optional<std::string> saveDownloadPath;
    // The base unit as typed, and how its bytes read in a message.
    std::string baseUnitText = "100";
    MessageEncoding baseUnitEncoding = MessageEncoding::SystemCodePage;
    // The program the price list is written for (and GnuCash's namespace),
    // and which of its lines (only those of held bonds) and how NO PAY is
    // priced.
    PriceListFormat format;
    PriceListSelection selection;
    // Instead of a price list, the values a valuation reads: of the month
    // `period` names (one month, or the latest) and of the December before
    // it, returned in the outcome; nothing is written but a saved download.
    bool valuesOnly = false;
    // Told the months before they are fetched, once they are known ("latest"
    // is found out first), as PeriodRange::Text names them.
    std::function<void(const std::string& months)> fetching;
    // Told what the user should know of a download that still succeeds: months
    // asked for that the server does not publish. UTF-8.
    std::function<void(const std::string& warning)> warning;
};

// What a download that succeeded wrote: its months, oldest and newest, the
// number of price lines and the held symbols none of them has; or, for
// `valuesOnly`, the month asked for as `last` and the values as the classic
// rows of their records (for StoredRows), checked, in the data set's order.
struct DownloadSummary {
    std::optional<Period> first;
    std::optional<Period> last;
    std::uint64_t prices = 0;
    std::vector<std::string> heldMissing;
    std::string valueRows;
};

// How a download ended, as the part reports it: no exception crosses from
// the part into the program.
struct DownloadOutcome {
    enum class Kind { Done, Failed, Cancelled, OutOfMemory };
    Kind kind = Kind::Done;
    std::string message;
    MessageEncoding encoding = MessageEncoding::Utf8;
    DownloadSummary summary;
};

// A download that the user cancelled: it ends the download without a
// message, and nothing is written.
class DownloadCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "The download was cancelled"; }
};

// The part's two entry points, by the names it exports them under: the
// version of the interface it speaks, and the download.
inline constexpr const char* kDownloadInterfaceSymbol = "marrowick_download_interface";
inline constexpr const char* kDownloadPriceListSymbol = "marrowick_download_price_list";
using DownloadInterfaceEntry = const char* (*)();
using DownloadPriceListEntry = void (*)(const DownloadRequest*, const FetchOptions*,
                                        DownloadOutcome*);

}  // namespace marrowick
