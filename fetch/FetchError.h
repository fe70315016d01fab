#pragma once

// The failure of a download from the Fiscal Data API.

#include <string>

#include "conversion/Failures.h"

namespace marrowick {

// A download that failed or whose answer cannot be converted: the server out
// of reach, an HTTP error, an answer that is not the data set, a count that
// does not add up. UTF-8, since it may quote the server's own text.
class FetchError : public ConversionFailure {
  public:
    explicit FetchError(std::string message)
        : ConversionFailure(std::move(message), MessageEncoding::Utf8) {}
};

}  // namespace marrowick
