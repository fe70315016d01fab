#pragma once

// A folder of a test's own for the files it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace marrowick::test {

// A test with an empty folder of its own, dir_, made before the test and
// removed with everything in it after the test. Its name, `prefix` then the
// process id and the test's name, keeps apart the tests that run at the same
// time, in this build or another.
class ScratchFolderTest : public testing::Test {
  protected:
    explicit ScratchFolderTest(std::string prefix = "marrowick-") : prefix_(std::move(prefix)) {}

    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir_;

  private:
    std::string prefix_;
};

}  // namespace marrowick::test
