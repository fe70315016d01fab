#pragma once

// The whole road of a download: fetch the values of a month or a range of
// months, check them, keep them when asked, and convert them into one price
// list.

#include <functional>
#include <optional>
#include <string>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/PriceListFormat.h"
#include "fetch/FetchOptions.h"
#include "fetch/PeriodRange.h"

namespace marrowick {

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
    // The program the price list is written for (and GnuCash's namespace).
    PriceListFormat format;
    // Told the month that "latest" stands for, before it is fetched.
    std::function<void(const std::string& period)> fetching;
};

// Downloads the values of the request's months, checks the answer, then
// converts every record into a price to nowhere, then saves the download
// when asked and only then writes the price list: a failure before that
// point leaves the output and the saved download as they were. A saved
// download that names the output, or that cannot be written, is refused
// before anything is downloaded. Throws ConversionFailure (FetchError for
// the download), or DownloadCancelled when the options' cancel flag was set
// before the output was opened.
void DownloadPriceList(const DownloadRequest& request, const FetchOptions& options,
                       FileSystem& host = HostFileSystem());

}  // namespace marrowick
