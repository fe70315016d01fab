#pragma once

// The message a failing call raises: how the tests look at a run's outcome.

#include <optional>
#include <string>

#include "conversion/Failures.h"

namespace marrowick::test {

// The message of the failure that `run()` raises, or nullopt when it succeeds.
template <typename Run>
std::optional<std::string> FailureOf(Run&& run) {
    try {
        run();
    } catch (const ConversionFailure& failure) {
        return failure.Message();
    }
    return std::nullopt;
}

}  // namespace marrowick::test
