#pragma once

// The download part of Marrowick, a library of its own that is loaded when
// the first download starts: a program that converts files never loads the
// network libraries it needs.

#include <string>
#include <vector>

#include "download/DownloadInterface.h"

namespace marrowick {

// The file name of the download part, which lies beside the program (or, in
// an installed tree on Linux, in lib/marrowick beside the program's bin).
std::string DownloadPartName();

// The paths where the part may lie, given the program's own folder with its
// separator at the end. None for a folder that is not absolute: the part is
// never looked for in the current folder, nor by its bare name in the
// system's search path, where anyone could plant a library.
std::vector<std::string> DownloadPartPlaces(const std::string& programFolder);

// Loads the part at the first call and keeps it until the program ends, so
// that a front end can say it is missing before asking anything. Throws
// ConversionFailure saying why it cannot be loaded (missing, of another
// version, or the program's own folder unknown). Safe to call from any one
// thread at a time.
void LoadDownloadPart();

// DownloadPriceList of the download part, loaded as LoadDownloadPart loads
// it; returns what it wrote. Throws ConversionFailure: the download's own,
// or LoadDownloadPart's; DownloadCancelled when the options' cancel flag
// ended it.
DownloadSummary DownloadThroughPart(const DownloadRequest& request, const FetchOptions& options);

}  // namespace marrowick
