#pragma once

// Running a program of the build as a user runs it.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace marrowick::test {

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

}  // namespace marrowick::test
