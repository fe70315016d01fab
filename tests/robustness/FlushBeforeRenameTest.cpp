// A file put in place by a rename reaches the disk first, and then the
// folder's entry: a power cut leaves the old file or the new one, never an
// empty one. Seen through the system calls the converter makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

class FlushBeforeRename : public marrowick::test::ScratchFolderTest {
  protected:
    FlushBeforeRename() : ScratchFolderTest("marrowick-flush-") {}

    // The fsync and rename calls of a run, in order, one a line.
    std::vector<std::string> Calls(const std::vector<std::string>& arguments) {
        const fs::path log = dir_ / "calls";
        // LeakSanitizer cannot run under a tracer: the sanitizer build's
        // converter runs without it here.
        std::vector<std::string> traced = {"-f",
                                           "-qq",
                                           "-E",
                                           "ASAN_OPTIONS=detect_leaks=0",
                                           "-e",
                                           "trace=fsync,fdatasync,rename,renameat,renameat2",
                                           "-o",
                                           log.string(),
                                           MARROWICK_CONVERT};
        traced.insert(traced.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(marrowick::test::RunProgram("strace", traced, {.error = dir_ / "stderr"}), 0)
            << marrowick::test::ReadFile(dir_ / "stderr");
        std::vector<std::string> calls;
        const std::string text = marrowick::test::ReadFile(log);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            for (const char* call : {"fsync(", "fdatasync(", "rename"}) {
                if (line.find(call) != std::string::npos) calls.emplace_back(call);
            }
            at = end + 1;
        }
        return calls;
    }
};

TEST_F(FlushBeforeRename, TheFileAndItsFolderAreFlushedAroundTheRename) {
    const fs::path report = dir_ / "report.csv";
    const std::vector<std::string> calls =
        Calls({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report",
               MARROWICK_TEST_DATA_DIR "/sb202106.asc", report.string()});
    ASSERT_FALSE(marrowick::test::ReadFile(report).empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync(", "rename", "fsync("}));
}

}  // namespace
