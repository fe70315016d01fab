#pragma once

// Downloading the redemption values of a month or a range of months from the
// Fiscal Data API, page by page, checked as a whole before anything is
// written.

#include <functional>
#include <string>

#include "conversion/Period.h"
#include "download/DownloadInterface.h"
#include "fetch/FetchedValues.h"
#include "fetch/HttpSession.h"

namespace marrowick {

// The newest redemption period the API publishes. Throws FetchError.
Period NewestRedemptionPeriod(HttpSession& session);
// The oldest redemption period the API publishes. Throws FetchError.
Period OldestRedemptionPeriod(HttpSession& session);

// What a download tells its front end while it runs.
struct FetchNotices {
    // The months about to be fetched, as PeriodRange::Text names them, once
    // they are known: "latest" and the newest month of an open range are
    // found out first.
    std::function<void(const std::string& months)> fetching;
    // Months asked for that the server does not publish, which the price
    // list leaves out.
    std::function<void(const std::string& warning)> warning;
};

// Every record of the months of `range`, asked for in the data set's own
// order (period, then line number) page by page until the records number
// the answer's total count, and put in that order whatever order they came
// in. The months asked for are first held against what the server publishes:
// "latest" and the end of an open range are its newest month, and months
// before its first or after its newest are left out with a warning. Months
// are published without gaps, so an answer that lacks a month between its
// first and its newest is refused.
// Throws FetchError when a request fails, an answer is not the data set's
// JSON or is cut off, no month asked for has records, a record is of a month
// not asked for, a month is missing, two records hold the same period,
// series and issue year, the count does not add up, a page holds more
// records than asked for, or the download passes a bound of the session's
// options (pages, bytes, time); nothing is returned then.
FetchedValues FetchRedemptionValues(const PeriodRange& range, HttpSession& session,
                                    const FetchNotices& notices = {});

// What a valuation reads: the records of the month `range` names (one
// month, or the latest, which is found out first) and of the December
// before it, which may not be published (the valuation then says so).
// `valued` is told the month. Throws as FetchRedemptionValues does.
FetchedValues FetchValuationValues(const PeriodRange& range, HttpSession& session,
                                   const FetchNotices& notices, Period& valued);

}  // namespace marrowick
