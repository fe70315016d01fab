// Every failing read of a Fiscal Data export is reported as the read failure,
// wherever it falls, also before the input could be told from a value file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "tests/support/FailureOf.h"
#include "tests/support/FaultExpectations.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick {
namespace {

using test::FailEachOperationInTurn;
using test::FailureOf;
using test::MemoryFileSystem;

TEST(ExportReadFailure, EveryFailingReadIsReportedAsSuch) {
    // A website download saved again without its byte-order mark: quoted
    // display names, so the header's first comma comes only at byte 19.
    std::string header =
        "\"Redemption Period\",\"Series Code\",\"Redemption Year\","
        "\"Redemption Month\",\"Issue Year\"";
    std::string record = "\"2023-05\",\"E\",\"2023\",\"5\",\"1980\"";
    for (const char* month :
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
        header += std::string(",\"Issue ") + month + " Amount\"";
        record += ",\"110.62\"";
    }
    std::string lines;
    for (const char* month :
         {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}) {
        lines += std::string("1980") + month + "E, 4.424800, 05/2023\r\n";
    }

    MemoryFileSystem clean;
    clean.input = header + "\n" + record + "\n";
    clean.readLimit = 19;  // a pipe handing out small pieces
    ASSERT_EQ(FailureOf([&] { ConvertValueFile("values.csv", "prices.csv", "100", clean); }),
              std::nullopt);
    ASSERT_EQ(clean.output, lines);

    FailEachOperationInTurn(
        clean, [](MemoryFileSystem::Op op) { return op == MemoryFileSystem::Op::Read; },
        [](MemoryFileSystem& files) { ConvertValueFile("values.csv", "prices.csv", "100", files); },
        [&](const MemoryFileSystem& files, std::size_t failing) {
            // Only the read for the end of the data comes after the row's lines.
            EXPECT_EQ(files.output, failing + 3 == clean.log.size() ? lines : "");
        });
}

}  // namespace
}  // namespace marrowick
