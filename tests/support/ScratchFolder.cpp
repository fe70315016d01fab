// A folder of a test's own for the files it writes.
#include "tests/support/ScratchFolder.h"

#include <system_error>

#ifdef _WIN32
#include "conversion/WindowsHeader.h"
#else
#include <unistd.h>
#endif

namespace marrowick::test {
namespace {

namespace fs = std::filesystem;

unsigned long ProcessId() {
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Removes `folder` and everything in it, after giving its owner back the
// rights a test may have taken away from it.
std::error_code Remove(const fs::path& folder) {
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    error.clear();
    fs::remove_all(folder, error);
    return error;
}

// The test's name as one name of a folder: a parameterised test's holds a
// slash.
std::string FolderName(std::string name) {
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) c = '-';
    }
    return name;
}

}  // namespace

void ScratchFolderTest::SetUp() {
    dir_ = fs::temp_directory_path() /
           (prefix_ + std::to_string(ProcessId()) + "-" +
            FolderName(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Process ids come round again: what an earlier process left goes first.
    Remove(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(fs::is_empty(dir_)) << dir_ << " holds what an earlier run left";
}

void ScratchFolderTest::TearDown() {
    const std::error_code error = Remove(dir_);
    EXPECT_FALSE(error) << dir_ << " cannot be removed: " << error.message();
}

}  // namespace marrowick::test
