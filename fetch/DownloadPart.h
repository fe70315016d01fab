#pragma once

// The download part of Marrowick, a library of its own that is loaded when
// the first download starts: a program that converts files never loads the
// network libraries it needs.

#include <string>

#include "fetch/DownloadPriceList.h"
#include "fetch/FetchOptions.h"

namespace marrowick {

// The file name of the download part, which lies beside the program (or, in
// an installed tree on Linux, in lib/marrowick beside the program's bin).
std::string DownloadPartName();

// DownloadPriceList of the download part, loaded at the first call and kept
// until the program ends. Throws ConversionFailure: the download's own, or
// one that says the part cannot be loaded (missing, or of another version);
// DownloadCancelled when the options' cancel flag ended it. Safe to call
// from any one thread at a time.
void DownloadThroughPart(const DownloadRequest& request, const FetchOptions& options);

}  // namespace marrowick
