#pragma once

// Downloading a month's redemption values from the Fiscal Data API, page by
// page, checked as a whole before anything is written.

#include <string>
#include <string_view>

#include "fetch/FetchedValues.h"
#include "fetch/HttpSession.h"

namespace marrowick {

// True for a redemption period as the API names one: YYYY-MM, month 01 to 12.
bool IsRedemptionPeriod(std::string_view text);

// The newest redemption period the API publishes. Throws FetchError.
std::string LatestRedemptionPeriod(HttpSession& session);

// Every record of `period`, asked for in the data set's own order (period,
// then line number) page by page until the records number the answer's
// total count, and put in that order whatever order they came in. Throws
// FetchError when a request fails, an answer is not the data set's JSON or is
// cut off, the period has no records, a record is of another period, two
// records hold the same period, series and issue year, the count does not
// add up, or the download passes a bound of the session's options (pages,
// bytes, time); nothing is returned then.
FetchedValues FetchRedemptionValues(std::string_view period, HttpSession& session);

}  // namespace marrowick
