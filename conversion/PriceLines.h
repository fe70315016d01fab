#pragma once

// The twelve price lines of a row.

#include <array>
#include <cstddef>
#include <string_view>

#include "conversion/PendingIoCode.h"
#include "conversion/PriceListFormat.h"
#include "conversion/PriceListWriter.h"
#include "conversion/RedemptionRecord.h"

namespace marrowick {

// Refuses a row whose head fields would break or change the lines of a
// program other than Quicken (whose lines copy them as they stand): a series
// that is not a capital letter or a digit, a value year or issue year that
// is not four digits, a value month that is not 01 to 12. The message names
// the row's `line` and quotes the field. A blank line passes, to fail on its
// empty values.
void CheckRowHead(const RedemptionRecord& record, std::size_t line);

// Writes the twelve price lines of `record` in the shape `format` gives
// them, each ended by the writer's line end, with the I/O check after each
// line end. The symbol and the date are built from the row's fields as they
// stand; the date is the first day of the value month where the program
// takes a day.
// Only the months whose bit (1 << (month - 1)) `months` sets are written.
// `monthPrices` are the twelve price texts (PriceText's).
void WritePriceLines(PriceListWriter& output, const PriceListFormat& format,
                     const RedemptionRecord& record,
                     const std::array<std::string_view, 12>& monthPrices, PendingIoCode& pending,
                     unsigned months = 0xFFF);

}  // namespace marrowick
