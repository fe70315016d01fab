// Reading the months a download asks for.
#include "fetch/PeriodRange.h"

namespace marrowick {

// Reads the text of a period into a first and a last month, and puts such a pair back into words.
// ParsePeriodRange tries the forms without dots, then splits at the first ".." and holds both
// sides to IsRedemptionPeriod.
bool IsRedemptionPeriod(std::string_view text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // Tested before the digits, since the lambda indexes the text unchecked.
    if (text.size() != 7 || text[4] != '-') return false;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (!digit(i)) return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    return month >= 1 && month <= 12;
}

std::string PeriodRange::Text() const {
    if (first.empty() && last.empty()) return "every month";
    if (last.empty()) return first + " on";
    if (first == last) return first;
    return first + " to " + last;
}

std::optional<PeriodRange> ParsePeriodRange(std::string_view text, std::string& why) {
    const std::string given(text);
    if (text == "all") return PeriodRange{};
    if (text == "latest" || IsRedemptionPeriod(text)) return PeriodRange{given, given};
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        why = "'" + given + "' is not a period; use YYYY-MM, FROM..TO, latest or all";
        return std::nullopt;
    }
    const std::string from(text.substr(0, dots));
    const std::string to(text.substr(dots + 2));
    for (const std::string* month : {&from, &to}) {
        // Comparing addresses tells which side is being read: "latest" passes as TO but not as
        // FROM.
        if (!IsRedemptionPeriod(*month) && !(month == &to && to == "latest")) {
            why = "'" + *month + "' in '" + given +
                  "' is not a month; use YYYY-MM (TO may be latest)";
            return std::nullopt;
        }
    }
    // Both months are YYYY-MM by now, so string order is date order.
    if (to != "latest" && from > to) {
        why = "the range '" + given + "' ends before it begins";
        return std::nullopt;
    }
    // "2019-01..latest" gives {"2019-01", ""}, which Text() words as "2019-01 on".
    return PeriodRange{from, to == "latest" ? std::string() : to};
}

}  // namespace marrowick
