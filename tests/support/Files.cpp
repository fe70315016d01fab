// Whole files read and written by the tests, byte for byte.
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace marrowick::test {

// Moves whole files through binary streams, so that line ends pass unchanged on Windows too; a
// file that cannot be opened reads as empty text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace marrowick::test
