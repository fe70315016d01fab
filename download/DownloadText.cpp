// What the programs say of a download.
#include "download/DownloadText.h"

namespace marrowick {

std::string MonthsSpanText(const DownloadSummary& summary) {
    // Either end missing gives an empty text, so neither optional is dereferenced unset.
    if (!summary.first || !summary.last) return {};
    if (*summary.first == *summary.last) return summary.first->Text();
    return summary.first->Text() + " to " + summary.last->Text();
}

std::string GroupedCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Goes from the right, so a comma never shifts the places still to come: 1234567 takes one at
    // 4, then at 1.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string FetchingText(const std::string& months) {
    // The escapes are the ellipsis in UTF-8, whatever the source file's encoding.
    return "Fetching " + months + " \xE2\x80\xA6";
}

std::string ProgressText(const std::string& months, std::uint64_t received, std::uint64_t total) {
    return "Fetching " + months + ": " + std::to_string(received) + " of " + std::to_string(total) +
           " records";
}

}  // namespace marrowick
