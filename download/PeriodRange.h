#pragma once

// The months a download asks for, as the command line names them.

#include <optional>
#include <string>
#include <string_view>

#include "download/DownloadInterface.h"

namespace marrowick {

// PERIOD as --fetch takes it: YYYY-MM, latest, FROM..TO (FROM a month, TO a
// month or latest) or all. Nothing, with the reason in `why`, for a text
// that is none of them or a range whose FROM comes after its TO.
std::optional<PeriodRange> ParsePeriodRange(std::string_view text, std::string& why);

}  // namespace marrowick
