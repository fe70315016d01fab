// Failing runs through the real host, many times over: whatever step fails,
// the run gives back every descriptor it opened.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "tests/support/FailureOf.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace marrowick {
namespace {

namespace fs = std::filesystem;

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

class DescriptorLeak : public test::ScratchFolderTest {
  protected:
    DescriptorLeak() : ScratchFolderTest("marrowick-fds-") {}
};

TEST_F(DescriptorLeak, TenThousandFailingRunsLeaveNoDescriptorOpen) {
    const std::string input = (dir_ / "values.asc").string();
    const std::string output = (dir_ / "prices.csv").string();
    // The first row of the real file.
    test::WriteFile(input, test::ReadFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc").substr(0, 85));

    struct Case {
        const char* name;
        std::string input;
        std::string output;
        std::string baseUnit;
        std::string message;
    };
    // Failures at each step that holds something: none open, the input
    // open, both open before reading, while reading, while writing.
    const std::array<Case, 6> cases = {{
        {"MissingInput", (dir_ / "missing.asc").string(), output, "100", "File not found"},
        {"MissingOutputFolder", input, (dir_ / "no" / "prices.csv").string(), "100",
         "Invalid filename"},
        {"SameFileTwice", input, input, "100", "I/O error 32"},
        {"BadBaseUnitWithBothOpen", input, output, "abc", "'abc' is not a valid integer value"},
        {"FailedRead", "/proc/self/mem", output, "100", "I/O error 5"},
        {"FullDisk", input, "/dev/full", "100", "I/O error 28"},
    }};

    const std::size_t before = OpenDescriptors();
    for (int run = 0; run < 10'000; ++run) {
        const Case& c = cases[static_cast<std::size_t>(run) % cases.size()];
        const auto message =
            test::FailureOf([&] { ConvertValueFile(c.input, c.output, c.baseUnit); });
        if (message != c.message) {
            ADD_FAILURE() << c.name << " in run " << run << ": " << message.value_or("no failure");
            break;
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace marrowick
