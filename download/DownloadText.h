#pragma once

// What the programs say of a download as it runs and once it is done, in
// the same words on the command line and in the window.

#include <cstdint>
#include <string>

#include "download/DownloadInterface.h"

namespace marrowick {

// "2020-01 to 2023-05", or "2023-05" for one month; empty without months.
std::string MonthsSpanText(const DownloadSummary& summary);
// "547,200": a count as a person reads it.
std::string GroupedCount(std::uint64_t count);
// "Fetching 2023-05 …"
std::string FetchingText(const std::string& months);
// "Fetching 2023-05: 100 of 300 records"
std::string ProgressText(const std::string& months, std::uint64_t received, std::uint64_t total);

}  // namespace marrowick
