#pragma once

// Running a program of the build as a user runs it, in a folder of the
// test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace marrowick::test {

// The bytes of the file at `path`, or nothing when there is none.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

#ifndef _WIN32
// `argument` as one word of a POSIX shell command, whatever it holds.
std::string ShellQuoted(const std::string& argument);

// The exit code of the shell command `command`; -1 when it did not exit.
int ExitCodeOf(const std::string& command);
#endif

// Runs `program` with `arguments` (UTF-8) and the variables of `environment`
// added to the test's own, standard input empty, standard output discarded
// and standard error written to `errorFile`. Returns the exit code; -1 when
// the program did not exit or could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::filesystem::path& errorFile);

// The id of the test process, which keeps the folders of two runs apart.
unsigned long ProcessId();

// A test with an empty folder of its own, named for the test and removed
// after it.
class ScratchFolderTest : public testing::Test {
  protected:
    explicit ScratchFolderTest(const std::string& prefix) : prefix_(prefix) {}

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               (prefix_ + std::to_string(ProcessId()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;

  private:
    std::string prefix_;
};

}  // namespace marrowick::test
