// Reading and naming the months a download asks for.
#include "download/PeriodRange.h"

namespace marrowick {

// Reads a user's period text into a range, and puts a range into words. ParsePeriodRange tries the
// fixed words, then a single month, then FROM..TO; an end left empty means the range is open on
// that side, which Text words as "on" or "every month to".
std::string PeriodRange::Text() const {
    if (latest) return "the latest month";
    if (!first && !last) return "every month";
    if (!last) return first->Text() + " on";
    if (!first) return "every month to " + last->Text();
    if (*first == *last) return first->Text();
    return first->Text() + " to " + last->Text();
}

std::optional<PeriodRange> ParsePeriodRange(std::string_view text, std::string& why) {
    const std::string given(text);
    if (text == "all") return PeriodRange{};
    if (text == "latest") return PeriodRange::Latest();
    if (const std::optional<Period> month = Period::Parse(text)) {
        return PeriodRange::Between(month, month);
    }
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        why = "'" + given + "' is not a period; use YYYY-MM, FROM..TO, latest or all";
        return std::nullopt;
    }
    const std::string_view from = text.substr(0, dots);
    const std::string_view to = text.substr(dots + 2);
    const std::optional<Period> first = Period::Parse(from);
    const std::optional<Period> last = Period::Parse(to);
    // TO may fail to parse only as the word latest: last then stays empty, so 2023-03..latest is
    // kept as 2023-03 with an open end.
    if (!first || (!last && to != "latest")) {
        why = "'" + std::string(!first ? from : to) + "' in '" + given +
              "' is not a month; use YYYY-MM (TO may be latest)";
        return std::nullopt;
    }
    // Equal months pass: 2023-03..2023-03 is one month.
    if (last && *first > *last) {
        why = "the range '" + given + "' ends before it begins";
        return std::nullopt;
    }
    return PeriodRange::Between(first, last);
}

}  // namespace marrowick
