#pragma once

// The twelve price lines of a row.

#include <array>

#include "conversion/PendingIoCode.h"
#include "conversion/PriceListWriter.h"
#include "conversion/RedemptionRecord.h"

namespace marrowick {

// Writes the twelve price lines of `record` ("199901EE, 0.493600, 06/2004"
// CR LF), with the I/O check after each line end.
void WritePriceLines(PriceListWriter& output, const RedemptionRecord& record,
                     const std::array<double, 12>& monthPrices, PendingIoCode& pending);

}  // namespace marrowick
