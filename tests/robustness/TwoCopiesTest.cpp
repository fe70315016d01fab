// Two running copies of marrowick-convert meeting at one file. The first copy
// is held mid-run by a FIFO that the test opens only later; meanwhile other
// copies name the file it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "conversion/ConvertValueFile.h"
#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using marrowick::test::ReadFile;
using marrowick::test::StartedProgram;
using marrowick::test::WriteFile;

class TwoCopies : public marrowick::test::ScratchFolderTest {
  protected:
    TwoCopies() : ScratchFolderTest("marrowick-copies-") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        values_ = ReadFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc").substr(0, 85 * 20);
        const fs::path expected = dir_ / "expected.csv";
        WriteFile(dir_ / "values.asc", values_);
        marrowick::ConvertValueFile((dir_ / "values.asc").string(), expected.string(), "100");
        prices_ = ReadFile(expected);
        fifo_ = dir_ / "fifo";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    }

    void TearDown() override {
        // A copy still blocked on the FIFO after a failed expectation.
        first_.Stop();
        ScratchFolderTest::TearDown();
    }

    // Starts marrowick-convert INPUT OUTPUT, its messages going to `errors`.
    static StartedProgram Start(const fs::path& input, const fs::path& output,
                                const fs::path& errors) {
        return marrowick::test::StartProgram(MARROWICK_CONVERT, {input.string(), output.string()},
                                             {.error = errors});
    }

    struct Result {
        int exitCode;
        std::string errors;
    };
    Result Run(const fs::path& input, const fs::path& output) {
        const fs::path errors = dir_ / "errors.txt";
        StartedProgram copy = Start(input, output, errors);
        if (!copy.Started()) return {-1, "not started"};
        const int code = copy.Wait();
        return {code, ReadFile(errors)};
    }

    // The writing end of the FIFO, once the first copy has opened the
    // reading end; -1 when it does not within ten seconds.
    int OpenFeed() {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                return fd;
            }
        }
        return -1;
    }

    // Waits until `copy` holds a lock of `kind` (READ or WRITE) on `path`,
    // as /proc/locks lists it. Looking takes no lock of its own, so it cannot
    // disturb the copy it watches.
    static bool WaitForLock(StartedProgram& copy, const fs::path& path, const std::string& kind) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return false;
        const std::string inode = ":" + std::to_string(status.st_ino);
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
            std::istringstream locks(ReadFile("/proc/locks"));
            for (std::string line; std::getline(locks, line);) {
                std::istringstream fields(line);
                std::string number, type, mode, lockKind, owner, file;
                fields >> number >> type >> mode >> lockKind >> owner >> file;
                if (type == "FLOCK" && lockKind == kind && owner == std::to_string(copy.Id()) &&
                    file.ends_with(inode)) {
                    return true;
                }
            }
            if (copy.Ended()) return false;  // it ended early
        }
        return false;
    }

    fs::path fifo_;
    std::string values_;
    std::string prices_;
    StartedProgram first_;
};

// The first copy holds its input while it waits to open its output, a FIFO
// no one reads yet.
TEST_F(TwoCopies, AnInputBeingConvertedCanBeReadButNotOverwritten) {
    const fs::path held = dir_ / "values.asc";
    first_ = Start(held, fifo_, dir_ / "first-errors.txt");
    ASSERT_TRUE(first_.Started());
    ASSERT_TRUE(WaitForLock(first_, held, "READ")) << "the first copy never held its input";

    WriteFile(dir_ / "other.asc", values_);
    const Result overwrite = Run(dir_ / "other.asc", held);
    EXPECT_EQ(overwrite.exitCode, 1);
    // Values are never replaced, held or not.
    EXPECT_EQ(overwrite.errors, "OUTPUT " + held.string() +
                                    " holds redemption values (a value file or an export), which "
                                    "are not replaced; name another file.\n");
    EXPECT_EQ(ReadFile(held), values_);

    const Result read = Run(held, dir_ / "second.csv");
    EXPECT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(ReadFile(dir_ / "second.csv"), prices_);

    // Now let the first copy go on: it converts as if it had been alone.
    ASSERT_FALSE(first_.Ended()) << "the first copy ended early";
    const std::string piped = ReadFile(fifo_);
    EXPECT_EQ(first_.Wait(), 0) << ReadFile(dir_ / "first-errors.txt");
    EXPECT_EQ(piped, prices_);
}

// The first copy holds its output while it waits for its input, a FIFO the
// test feeds only later.
TEST_F(TwoCopies, AnOutputBeingWrittenCanBeNeitherReadNorOverwritten) {
    const fs::path held = dir_ / "prices.csv";
    WriteFile(held, "old content");
    first_ = Start(fifo_, held, dir_ / "first-errors.txt");
    ASSERT_TRUE(first_.Started());
    // Opening the FIFO's writing end lets the first copy open its reading
    // end and go on to its output; then it waits for bytes.
    const int feed = OpenFeed();
    ASSERT_GE(feed, 0) << "the first copy never opened its input";
    ASSERT_TRUE(WaitForLock(first_, held, "WRITE")) << "the first copy never held its output";
    EXPECT_EQ(ReadFile(held), "");

    const Result read = Run(held, dir_ / "second.csv");
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.errors, "I/O error 32.\n");
    const Result overwrite = Run(dir_ / "values.asc", held);
    EXPECT_EQ(overwrite.exitCode, 1);
    EXPECT_EQ(overwrite.errors, "I/O error 32.\n");
    EXPECT_EQ(ReadFile(held), "");

    // Fed row by row, the first copy converts as if it had been alone.
    for (std::size_t at = 0; at < values_.size(); at += 85) {
        ASSERT_EQ(::write(feed, values_.data() + at, 85), 85);
        std::this_thread::sleep_for(1ms);
    }
    ::close(feed);
    EXPECT_EQ(first_.Wait(), 0) << ReadFile(dir_ / "first-errors.txt");
    EXPECT_EQ(ReadFile(held), prices_);
}

}  // namespace
