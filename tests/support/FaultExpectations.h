#pragma once

// Runs that a failed host operation ended: each operation made to fail in
// turn, and the shared check of what such a run did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "tests/support/FailureOf.h"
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

// The code operation `index` fails with in FailEachOperationInTurn: beyond
// any code a host gives, and another for each operation, so that a message
// names the operation that failed.
inline int FaultCode(std::size_t index) { return 1000 + static_cast<int>(index); }

// Every operation of a run.
inline bool AnyOperation(MemoryFileSystem::Op) { return true; }

// Makes each operation of the run that `clean` logged fail in turn, those
// that `fails(op)` picks: `run(files)` runs again on a host like `clean`
// before its run (the same input, read limit and kind of file) whose
// operation `failing` fails with FaultCode(failing). The run must end with
// that failure's message; `check(files, failing)` then looks at what it left.
template <typename Pick, typename Run, typename Check>
void FailEachOperationInTurn(const MemoryFileSystem& clean, Pick fails, Run run, Check check) {
    for (std::size_t failing = 0; failing < clean.log.size(); ++failing) {
        if (!fails(clean.log[failing])) continue;
        SCOPED_TRACE("operation " + std::to_string(failing));
        MemoryFileSystem files;
        files.input = clean.input;
        files.readLimit = clean.readLimit;
        files.characterDevice = clean.characterDevice;
        files.fault = MemoryFileSystem::Fault{failing, FaultCode(failing)};
        EXPECT_EQ(FailureOf([&] { run(files); }),
                  "I/O error " + std::to_string(FaultCode(failing)));
        check(files, failing);
    }
}

}  // namespace marrowick::test
