#pragma once

// The whole road of a download: check what can be checked, fetch the values
// of a month or a range of months, check them, keep them when asked, and
// write them as one price list.

#include "download/DownloadInterface.h"

namespace marrowick {

// Checks the base unit, the price list's file and the saved download's
// before the first request; downloads the values of the request's months and
// checks the answer; then writes the price list and the saved download each
// beside its file and puts them in place at the end, so that a failure or a
// cancel at any point leaves both files as they were (standard output, a
// device or a pipe, which cannot be put in place, are written only once a
// run to nowhere has priced every row). Returns what it wrote. Throws
// ConversionFailure (FetchError for the download), or DownloadCancelled
// when the options' cancel flag was set before the files were put in place.
DownloadSummary DownloadPriceList(const DownloadRequest& request, const FetchOptions& options);

}  // namespace marrowick
