// The converter's arguments and console output, per system.
#include "cli/ConsoleText.h"

#include "conversion/SystemText.h"

#ifdef _WIN32
#include <io.h>

#include "conversion/WindowsHeader.h"
// shellapi.h needs the types of windows.h.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace marrowick {

// Gets the program's arguments as UTF-8 and writes text to a stream, with a Windows way and a
// plain way for both. The Windows ways fall back to the plain ones: argv as given when the command
// line cannot be split, and the bytes through fwrite when the stream is no console or the wide
// write does not succeed.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
        ::LocalFree(wide);
        return arguments;
    }
#endif
    return {argv, argv + argc};
}

void Print(std::FILE* stream, std::string_view text, [[maybe_unused]] MessageEncoding encoding) {
#ifdef _WIN32
    const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (!text.empty() && console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
        const std::wstring wide =
            WideText(text, encoding == MessageEncoding::Utf8 ? CP_UTF8 : CP_ACP);
        // WriteConsoleW bypasses the stream's buffer, so text buffered by earlier writes must go
        // out first or it would appear after this.
        std::fflush(stream);
        DWORD written = 0;
        if (!wide.empty() && ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                             &written, nullptr))
            return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace marrowick
