#include "conversion/PriceLines.h"

namespace marrowick {

void WritePriceLines(PriceListWriter& output, const RedemptionRecord& record,
                     const std::array<double, 12>& monthPrices, PendingIoCode& pending) {
    static constexpr std::string_view kMonthNumbers[12] = {"01", "02", "03", "04", "05", "06",
                                                           "07", "08", "09", "10", "11", "12"};
    // The date is the same in every line of the row. Both texts fit the
    // small-string buffer, so a line costs no allocation.
    std::string date = ", ";
    date += record.valueMonth;
    date += '/';
    date += record.valueYear;

    std::string symbol;
    for (std::size_t k = 0; k < 12; ++k) {
        symbol = record.issueYear;
        symbol += kMonthNumbers[k];
        symbol += record.seriesText;
        symbol += ", ";

        output.WriteText(symbol);
        output.WriteText(FormatPrice(monthPrices[k]));
        output.WriteText(date);
        output.WriteLineEnd();
        pending.Check();
    }
}

}  // namespace marrowick
