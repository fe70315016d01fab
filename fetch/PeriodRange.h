#pragma once

// The months a download asks for, as the command line and the window name
// them: one month, the latest, a range, or every month published.

#include <optional>
#include <string>
#include <string_view>

namespace marrowick {

// True for a redemption period as the API names one: YYYY-MM, month 01 to 12.
bool IsRedemptionPeriod(std::string_view text);

struct PeriodRange {
    // The first and last month asked for (YYYY-MM). An empty `first` is the
    // first month published, an empty `last` the newest; both "latest" ask
    // for the newest month alone.
    std::string first;
    std::string last;

    bool IsLatest() const noexcept { return first == "latest"; }
    // "2023-05", "2019-01 to 2023-05", "2019-01 on", "every month": as a
    // message names the months.
    std::string Text() const;
};

// PERIOD as --fetch takes it: YYYY-MM, latest, FROM..TO (FROM a month, TO a
// month or latest) or all. Nothing, with the reason in `why`, for a text
// that is none of them or a range whose FROM comes after its TO.
std::optional<PeriodRange> ParsePeriodRange(std::string_view text, std::string& why);

}  // namespace marrowick
