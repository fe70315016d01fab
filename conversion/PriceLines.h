#pragma once

// The twelve price lines of a row.

#include <array>

#include "conversion/PendingIoCode.h"
#include "conversion/PriceListFormat.h"
#include "conversion/PriceListWriter.h"
#include "conversion/RedemptionRecord.h"

namespace marrowick {

// Writes the twelve price lines of `record` in the shape `format` gives
// them, each ended by the writer's line end, with the I/O check after each
// line end. The symbol and the date are built from the row's fields as they
// stand; the date is the first day of the value month where the program
// takes a day.
void WritePriceLines(PriceListWriter& output, const PriceListFormat& format,
                     const RedemptionRecord& record, const std::array<double, 12>& monthPrices,
                     PendingIoCode& pending);

}  // namespace marrowick
