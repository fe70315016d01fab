// The twelve price lines of a row.
#include "conversion/PriceLines.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "conversion/Price.h"

namespace marrowick {

namespace {

char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

}  // namespace

void WritePriceLines(PriceListWriter& output, const RedemptionRecord& record,
                     const std::array<double, 12>& monthPrices, PendingIoCode& pending) {
    static constexpr std::string_view kMonthNumbers = "010203040506070809101112";
    // Each line is assembled whole and handed over as one text. The writer
    // writes out only when its buffer fills, wherever that falls within the
    // text, so the bytes and the writes are those of handing it the symbol,
    // the price and the date one by one.
    //
    // The symbol (its month number aside) and the date are the same in every
    // line of the row: the symbol is put at the front of the line once and
    // only its two month digits change; the date follows the price.
    std::string date = ", ";
    date += record.valueMonth;
    date += '/';
    date += record.valueYear;
    const std::size_t monthAt = record.issueYear.size();
    const std::size_t symbolSize = monthAt + 2 + record.seriesText.size() + 2;
    const std::size_t capacity = symbolSize + kPriceTextCapacity + date.size();

    std::array<char, 384> shortLine;  // the reader's fields need 21 bytes besides the price
    std::vector<char> longLine;       // longer fields, from other callers
    char* line = shortLine.data();
    if (capacity > shortLine.size()) {
        longLine.resize(capacity);
        line = longLine.data();
    }
    char* const price = Put(Put(Put(line, record.issueYear) + 2, record.seriesText), ", ");

    PriceTextBuffer priceText;
    for (std::size_t k = 0; k < 12; ++k) {
        line[monthAt] = kMonthNumbers[2 * k];
        line[monthAt + 1] = kMonthNumbers[2 * k + 1];
        char* const end = Put(Put(price, FormatPrice(monthPrices[k], priceText)), date);
        output.WriteText({line, static_cast<std::size_t>(end - line)});
        output.WriteLineEnd();
        pending.Check();
    }
}

}  // namespace marrowick
