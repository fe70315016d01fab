#pragma once

// What the program and its download part, a library loaded at run time,
// hand each other: the two sides are built together, and the part says
// which interface it speaks before it is used.

#include <string>

#include "conversion/Failures.h"
#include "fetch/DownloadPriceList.h"
#include "fetch/FetchOptions.h"

namespace marrowick {

// Raised whenever what crosses below changes: 3 since DownloadRequest
// carries the price list's format and FetchOptions a cancel flag.
inline constexpr int kDownloadInterface = 3;

// How a download ended, as the part reports it: no exception crosses from
// the part into the program.
struct DownloadOutcome {
    enum class Kind { Done, Failed, Cancelled, OutOfMemory };
    Kind kind = Kind::Done;
    std::string message;
    MessageEncoding encoding = MessageEncoding::Utf8;
};

// The part's two entry points, by the names it exports them under.
inline constexpr const char* kDownloadInterfaceSymbol = "marrowick_download_interface";
inline constexpr const char* kDownloadPriceListSymbol = "marrowick_download_price_list";
using DownloadInterfaceEntry = int (*)();
using DownloadPriceListEntry = void (*)(const DownloadRequest*, const FetchOptions*,
                                        DownloadOutcome*);

}  // namespace marrowick
