// Two running copies of marrowick-convert meeting at one file. The first copy
// is held mid-run by a FIFO that the test opens only later; meanwhile other
// copies name the file it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ConvertValueFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class TwoCopies : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("marrowick-copies-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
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
        if (first_ > 0 && ::waitpid(first_, nullptr, WNOHANG) == 0) {
            ::kill(first_, SIGKILL);
            ::waitpid(first_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }

    // Starts marrowick-convert INPUT OUTPUT, its messages going to `errors`.
    pid_t Start(const fs::path& input, const fs::path& output, const fs::path& errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = MARROWICK_CONVERT;
        std::string in = input.string();
        std::string out = output.string();
        char* argv[] = {program.data(), in.data(), out.data(), nullptr};
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    static int ExitCode(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    struct Result {
        int exitCode;
        std::string errors;
    };
    Result Run(const fs::path& input, const fs::path& output) {
        const fs::path errors = dir_ / "errors.txt";
        const pid_t pid = Start(input, output, errors);
        if (pid < 0) return {-1, "not started"};
        const int code = ExitCode(pid);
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

    // Waits until process `pid` holds a lock of `kind` (READ or WRITE) on
    // `path`, as /proc/locks lists it. Looking takes no lock of its own, so
    // it cannot disturb the copy it watches.
    static bool WaitForLock(pid_t pid, const fs::path& path, const std::string& kind) {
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
                if (type == "FLOCK" && lockKind == kind && owner == std::to_string(pid) &&
                    file.ends_with(inode)) {
                    return true;
                }
            }
            if (::waitpid(pid, nullptr, WNOHANG) != 0) return false;  // it ended early
        }
        return false;
    }

    fs::path dir_;
    fs::path fifo_;
    std::string values_;
    std::string prices_;
    pid_t first_ = -1;
};

// The first copy holds its input while it waits to open its output, a FIFO
// no one reads yet.
TEST_F(TwoCopies, AnInputBeingConvertedCanBeReadButNotOverwritten) {
    const fs::path held = dir_ / "values.asc";
    first_ = Start(held, fifo_, dir_ / "first-errors.txt");
    ASSERT_GT(first_, 0);
    ASSERT_TRUE(WaitForLock(first_, held, "READ")) << "the first copy never held its input";

    WriteFile(dir_ / "other.asc", values_);
    const Result overwrite = Run(dir_ / "other.asc", held);
    EXPECT_EQ(overwrite.exitCode, 1);
    EXPECT_EQ(overwrite.errors, "I/O error 32.\n");
    EXPECT_EQ(ReadFile(held), values_);

    const Result read = Run(held, dir_ / "second.csv");
    EXPECT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(ReadFile(dir_ / "second.csv"), prices_);

    // Now let the first copy go on: it converts as if it had been alone.
    ASSERT_EQ(::waitpid(first_, nullptr, WNOHANG), 0) << "the first copy ended early";
    const std::string piped = ReadFile(fifo_);
    EXPECT_EQ(ExitCode(first_), 0) << ReadFile(dir_ / "first-errors.txt");
    EXPECT_EQ(piped, prices_);
}

// The first copy holds its output while it waits for its input, a FIFO the
// test feeds only later.
TEST_F(TwoCopies, AnOutputBeingWrittenCanBeNeitherReadNorOverwritten) {
    const fs::path held = dir_ / "prices.csv";
    WriteFile(held, "old content");
    first_ = Start(fifo_, held, dir_ / "first-errors.txt");
    ASSERT_GT(first_, 0);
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
    EXPECT_EQ(ExitCode(first_), 0) << ReadFile(dir_ / "first-errors.txt");
    EXPECT_EQ(ReadFile(held), prices_);
}

}  // namespace
