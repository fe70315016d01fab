#pragma once

// Downloading the redemption values of a month or a range of months from the
// Fiscal Data API, page by page, checked as a whole before anything is
// written.

#include <string>

#include "fetch/FetchedValues.h"
#include "fetch/HttpSession.h"
#include "fetch/PeriodRange.h"

namespace marrowick {

// The newest redemption period the API publishes. Throws FetchError.
std::string LatestRedemptionPeriod(HttpSession& session);

// Every record of the months of `range` (not "latest", which is resolved
// first), asked for in the data set's own order (period, then line number)
// page by page until the records number the answer's total count, and put
// in that order whatever order they came in. Throws FetchError when a
// request fails, an answer is not the data set's JSON or is cut off, no
// month of the range has records, a record is of a month outside the range,
// two records hold the same period, series and issue year, the count does
// not add up, or the download passes a bound of the session's options
// (pages, bytes, time); nothing is returned then.
FetchedValues FetchRedemptionValues(const PeriodRange& range, HttpSession& session);

}  // namespace marrowick
