// Starting a program of the build from a test: through the shell on POSIX
// systems, by CreateProcessW on Windows.
#include "tests/support/CommandLine.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace marrowick::test {

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

// `argument` written so that the program's C runtime (and CommandLineToArgvW)
// reads it back unchanged: quoted when it is empty or holds blanks or quotes,
// with the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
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

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// A file the program inherits as one of its standard streams.
HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::filesystem::path& errorFile) {
    std::wstring commandLine = QuotedArgument(Wide(program));
    for (const std::string& argument : arguments)
        commandLine += L' ' + QuotedArgument(Wide(argument));
    std::wstring block = EnvironmentBlock(environment);

    const Handle input(OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING));
    const Handle output(OpenInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING));
    const Handle error(OpenInheritable(errorFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS));
    if (!input.valid() || !output.valid() || !error.valid()) return -1;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &started))
        return -1;
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    DWORD code = 0;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), &code))
        return -1;
    return static_cast<int>(code);
}

#else

std::string ShellQuoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int ExitCodeOf(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::filesystem::path& errorFile) {
    std::string command;
    for (const auto& [name, value] : environment) command += name + "=" + ShellQuoted(value) + " ";
    command += ShellQuoted(program);
    for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
    command += " </dev/null >/dev/null 2>" + ShellQuoted(errorFile.string());
    return ExitCodeOf(command);
}

#endif

}  // namespace marrowick::test
