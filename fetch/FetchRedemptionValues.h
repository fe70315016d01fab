#pragma once

// Downloading a month's redemption values from the Fiscal Data API as one
// JSON document that converts as a whole download of the data set does.

#include <string>
#include <string_view>

#include "fetch/FetchOptions.h"

namespace marrowick {

// True for a redemption period as the API names one: YYYY-MM, month 01 to 12.
bool IsRedemptionPeriod(std::string_view text);

// The newest redemption period the API publishes. Throws FetchError.
std::string LatestRedemptionPeriod(const FetchOptions& options);

// Every record of `period`, page by page until the records number the
// answer's total count, as one JSON document: {"data": all records in order,
// "meta": the first page's with the counts of the whole, "links": one page,
// no next}. Throws FetchError when a request fails, an answer is not the
// data set's JSON, the period has no records, or the count does not add up;
// nothing is returned then.
std::string FetchRedemptionValues(std::string_view period, const FetchOptions& options);

}  // namespace marrowick
