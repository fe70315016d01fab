#pragma once

// Starting a program of the build, or one on the PATH, as a user starts it:
// arguments, standard streams and environment chosen by the test.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marrowick::test {

// What a program meets besides its arguments. A stream without a file is
// empty (input) or discarded (output and error).
struct ProgramStreams {
    // Standard input read from this file.
    std::optional<std::filesystem::path> input = std::nullopt;
    // Standard output written to this file, which is created or emptied
    // first, or with `appendOutput` written after what it holds.
    std::optional<std::filesystem::path> output = std::nullopt;
    bool appendOutput = false;
    // Standard error written to this file, created or emptied first.
    std::optional<std::filesystem::path> error = std::nullopt;
    // Variables added to the test's own environment, in place of those of
    // the same name.
    std::vector<std::pair<std::string, std::string>> environment = {};
};

// A program started and not yet waited for. Destroying it ends a program
// that still runs, so that a failed expectation leaves none behind.
class StartedProgram {
  public:
    StartedProgram() = default;
    StartedProgram(StartedProgram&& other) noexcept;
    StartedProgram& operator=(StartedProgram&& other) noexcept;
    ~StartedProgram();

    // False when the program could not be started (not found, a stream that
    // cannot be opened).
    bool Started() const;
    // The system's id of its process.
    unsigned long Id() const;
    // Whether it has ended, without waiting.
    bool Ended();
    // Waits for it to end: its exit code, or -1 when it did not exit (a
    // signal ended it) or never started.
    int Wait();
    // Ends it if it still runs, and waits for it.
    void Stop();

  private:
    friend StartedProgram StartProgram(const std::string&, const std::vector<std::string>&,
                                       const ProgramStreams&);
    // Stops the program and lets go of it.
    void Release();

    // The process handle on Windows, the process id elsewhere; 0 for none.
    std::intptr_t process_ = 0;
    std::optional<int> exitCode_;
};

// Starts `program` (a path, or a name looked up on the PATH) with
// `arguments` (UTF-8) and `streams`.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramStreams& streams = {});

// Runs `program` to its end: its exit code, or -1 when it did not exit or
// could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramStreams& streams = {});

// `text` with its lines ended by "\n": Windows' C runtime ends the lines of
// text streams, such as standard error, with "\r\n".
std::string TextLines(std::string text);

}  // namespace marrowick::test
