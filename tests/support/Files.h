#pragma once

// Whole files read and written by the tests, byte for byte.

#include <filesystem>
#include <string>

namespace marrowick::test {

// The bytes of the file at `path`, or nothing when there is none.
std::string ReadFile(const std::filesystem::path& path);

// A file of `bytes` at `path`, created or replaced; fails the test when it
// cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// `path` as UTF-8 text, the form in which the conversion and the converter's
// arguments take names on every system.
std::string Utf8(const std::filesystem::path& path);

}  // namespace marrowick::test
