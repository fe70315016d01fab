#pragma once

// The shared check of a run that a failed host operation ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "tests/support/MemoryFileSystem.h"

namespace marrowick::test {

// A run whose operation `failing` failed went the clean run's way up to the
// failure, then only released its files, holds none open, and left exactly
// the bytes the host had accepted before it.
inline void ExpectRunEndedAt(const MemoryFileSystem& clean, const MemoryFileSystem& failed,
                             std::size_t failing) {
    ASSERT_GE(failed.log.size(), failing + 1);
    EXPECT_TRUE(std::equal(failed.log.begin(), failed.log.begin() + static_cast<long>(failing) + 1,
                           clean.log.begin()));
    for (std::size_t i = failing + 1; i < failed.log.size(); ++i) {
        EXPECT_TRUE(failed.log[i] == MemoryFileSystem::Op::CloseInput ||
                    failed.log[i] == MemoryFileSystem::Op::CloseOutput)
            << "operation " << i << " after the failure";
    }
    EXPECT_EQ(failed.openFiles, 0);
    EXPECT_EQ(failed.output, clean.AcceptedBefore(failing));
}

}  // namespace marrowick::test
