// Starting a program from a test: by posix_spawnp on POSIX systems, by
// CreateProcessW on Windows. No shell comes between the test and the
// program, so an argument reaches it as the test wrote it.
#include "tests/support/CommandLine.h"

#ifdef _WIN32
#include <cwchar>

#include "conversion/SystemText.h"
#include "conversion/WindowsHeader.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

// Starts a program with its standard streams tied to files or the null device, and hands back an
// object that owns the running process. `process_` holds a process handle on Windows and a process
// id on POSIX, with 0 for none, and `exitCode_` keeps the result once the end has been seen.
// StartProgram sets the first, while Ended and Wait set the second. Stop kills what still runs and
// waits for it. Release goes through Stop, so destroying or overwriting a StartedProgram ends its
// program.
extern char** environ;
#endif

namespace marrowick::test {

// Leaves `other` with no process and no exit code, so its destructor has nothing to stop and one
// object alone owns the process.
StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : process_(std::exchange(other.process_, 0)), exitCode_(std::exchange(other.exitCode_, {})) {}

StartedProgram& StartedProgram::operator=(StartedProgram&& other) noexcept {
    // Without this check, assigning an object to itself would kill its own program in Release.
    if (this != &other) {
        Release();
        process_ = std::exchange(other.process_, 0);
        exitCode_ = std::exchange(other.exitCode_, {});
    }
    return *this;
}

StartedProgram::~StartedProgram() { Release(); }

// Stays true after the program has ended, since `process_` is cleared only by Release or a move.
bool StartedProgram::Started() const { return process_ != 0; }

// A program that could not be started gives -1, as Wait does for an object without a process.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const ProgramStreams& streams) {
    return StartProgram(program, arguments, streams).Wait();
}

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& utf8) { return marrowick::WideText(utf8); }

// `argument` written so that the program's C runtime (and CommandLineToArgvW)
// reads it back unchanged: quoted when it is empty or holds blanks or quotes,
// with the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
    // Backslashes alone need no quoting, since they are special only before a quote: C:\dir passes
    // as it is.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        // Backslashes are held back until the next character shows whether they stand before a
        // quote.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash is doubled and one more escapes the quote itself: a\"b,
        // with one backslash, is written with 2 * 1 + 1 = 3. Before any other character they are
        // written as they were.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

// The test's environment with `added` in place of variables of the same name
// (Windows compares names without case): NAME=value strings, each ended by a
// NUL, and one NUL more.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::wstring> names;
    for (const auto& variable : added) names.push_back(Wide(variable.first));
    std::wstring block;
    wchar_t* const current = ::GetEnvironmentStringsW();
    // The block is a run of NUL-terminated strings, and an empty one marks its end.
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // From the second character: the names of the current folder of each
        // drive start with '='.
        const std::wstring_view name = text.substr(0, text.find(L'=', 1));
        bool replaced = false;
        for (const std::wstring& other : names) {
            replaced = replaced || ::CompareStringOrdinal(
                                       name.data(), static_cast<int>(name.size()), other.data(),
                                       static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
        }
        if (!replaced) block.append(text) += L'\0';
    }
    ::FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : added) block += Wide(name + "=" + value) + L'\0';
    return block + L'\0';
}

// Closes its handle when it goes out of scope, and cannot be copied, as two owners would close it
// twice. Null and INVALID_HANDLE_VALUE both count as no handle, the latter being what CreateFileW
// returns on failure.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// A file the program inherits as one of its standard streams: `path`, or the
// null device when there is none.
HANDLE OpenInheritable(const std::optional<std::filesystem::path>& path, DWORD access,
                       DWORD disposition) {
    // The TRUE makes the handle inheritable. Without it the new process could not use the handle
    // as a standard stream.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The sharing flags let the test open the file while the program is still writing to it.
    return ::CreateFileW(path ? path->wstring().c_str() : L"NUL", access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         path ? disposition : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE ProcessOf(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

}  // namespace

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramStreams& streams) {
    std::wstring commandLine = QuotedArgument(Wide(program));
    for (const std::string& argument : arguments)
        commandLine += L' ' + QuotedArgument(Wide(argument));
    std::wstring block = EnvironmentBlock(streams.environment);

    StartedProgram started;
    const Handle input(OpenInheritable(streams.input, GENERIC_READ, OPEN_EXISTING));
    // Appended: every write goes to the end, as with O_APPEND.
    const Handle output(OpenInheritable(streams.output,
                                        streams.appendOutput ? FILE_APPEND_DATA : GENERIC_WRITE,
                                        streams.appendOutput ? OPEN_ALWAYS : CREATE_ALWAYS));
    const Handle error(OpenInheritable(streams.error, GENERIC_WRITE, CREATE_ALWAYS));
    // If any of the three cannot be opened, nothing is started, and those that did open are closed
    // by their Handle.
    if (!input.valid() || !output.valid() || !error.valid()) return started;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    PROCESS_INFORMATION info{};
    // With no application name, CreateProcessW takes the program from the first word of the
    // command line and searches for it. It may write to that buffer, so it gets data() of a string
    // that is not const.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info))
        return started;
    ::CloseHandle(info.hThread);
    // This handle stays open until Release, which keeps the process id and exit code readable
    // after the program ends.
    started.process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    return started;
}

// Stop needs the handle, so it comes before the close. Afterwards the object is as good as never
// started, and Wait returns -1.
void StartedProgram::Release() {
    Stop();
    if (process_ != 0) ::CloseHandle(ProcessOf(process_));
    process_ = 0;
    exitCode_.reset();
}

unsigned long StartedProgram::Id() const {
    return process_ != 0 ? ::GetProcessId(ProcessOf(process_)) : 0;
}

// A timeout of 0 asks without waiting. An object without a process counts as ended, so Stop does
// nothing for it.
bool StartedProgram::Ended() {
    if (exitCode_ || process_ == 0) return true;
    if (::WaitForSingleObject(ProcessOf(process_), 0) == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    exitCode_ = ::GetExitCodeProcess(ProcessOf(process_), &code) ? static_cast<int>(code) : -1;
    return true;
}

int StartedProgram::Wait() {
    if (exitCode_) return *exitCode_;
    if (process_ == 0) return -1;
    DWORD code = 0;
    exitCode_ = ::WaitForSingleObject(ProcessOf(process_), INFINITE) == WAIT_OBJECT_0 &&
                        ::GetExitCodeProcess(ProcessOf(process_), &code)
                    ? static_cast<int>(code)
                    : -1;
    return *exitCode_;
}

void StartedProgram::Stop() {
    if (Ended()) return;
    ::TerminateProcess(ProcessOf(process_), 1);
    // TerminateProcess returns before the process is gone, so this waits for the real end. A
    // program killed here reports exit code 1.
    Wait();
}

// Turns "a\r\nb" into "a\nb". A carriage return not followed by a newline stays, and the search
// goes on from the newline, so "\r\r\n" loses just one.
std::string TextLines(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

#else

namespace {

// The test's environment with `added` in place of variables of the same name.
std::vector<std::string> Environment(
    const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        // Names are compared with their case, as POSIX systems tell PATH from Path.
        for (const auto& variable : added) replaced = replaced || variable.first == name;
        if (!replaced) variables.emplace_back(text);
    }
    for (const auto& [name, value] : added) variables.push_back(name + "=" + value);
    return variables;
}

// Pointers to `words` and a null pointer after them, as exec takes them.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

pid_t PidOf(std::intptr_t process) { return static_cast<pid_t>(process); }

}  // namespace

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramStreams& streams) {
    const auto name = [](const std::optional<std::filesystem::path>& path) {
        return path ? path->string() : std::string("/dev/null");
    };
    const std::string input = name(streams.input);
    const std::string output = name(streams.output);
    const std::string error = name(streams.error);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The new process opens these files itself before the program begins, so the test's own
    // streams are untouched.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, output.c_str(),
        O_WRONLY | O_CREAT | (streams.appendOutput ? O_APPEND : O_TRUNC), 0666);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = Environment(streams.environment);
    const std::vector<char*> argv = Pointers(words);
    const std::vector<char*> envp = Pointers(variables);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, and 0 means success. On
    // failure `process_` stays 0.
    const int failed =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    StartedProgram started;
    if (failed == 0) started.process_ = pid;
    return started;
}

// Stop also collects the ended process, so no zombie is left behind.
void StartedProgram::Release() {
    Stop();
    process_ = 0;
    exitCode_.reset();
}

unsigned long StartedProgram::Id() const { return static_cast<unsigned long>(process_); }

bool StartedProgram::Ended() {
    if (exitCode_ || process_ == 0) return true;
    int status = 0;
    // WNOHANG makes this return 0 while the program runs. Any other result is final: a collected
    // process cannot be waited for twice, and its id may be given to another, so the exit code is
    // stored at once and later calls answer from it.
    const pid_t ended = ::waitpid(PidOf(process_), &status, WNOHANG);
    if (ended == 0) return false;
    // A program ended by a signal has no exit status and gives -1, as does a failed waitpid.
    exitCode_ = ended == PidOf(process_) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int StartedProgram::Wait() {
    if (exitCode_) return *exitCode_;
    if (process_ == 0) return -1;
    int status = 0;
    pid_t ended = -1;
    // A signal that reaches the test can interrupt waitpid without the program having ended, so
    // EINTR means trying again.
    do {
        ended = ::waitpid(PidOf(process_), &status, 0);
    } while (ended < 0 && errno == EINTR);
    exitCode_ = ended == PidOf(process_) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exitCode_;
}

void StartedProgram::Stop() {
    // Keeps the kill below from reaching a process id that has already been collected and may
    // belong to another process.
    if (Ended()) return;
    ::kill(PidOf(process_), SIGKILL);
    // SIGKILL cannot be caught, so this wait ends. The exit code is then -1, where Windows gives
    // 1.
    Wait();
}

// Lines already end in a bare newline here, so tests can call this on either system and compare
// the same text.
std::string TextLines(std::string text) { return text; }

#endif

}  // namespace marrowick::test
