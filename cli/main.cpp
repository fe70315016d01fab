// marrowick-convert: the command-line front end of the conversion.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"

#ifdef MARROWICK_HAS_FETCH
#include "fetch/DownloadedInputFileSystem.h"
#include "fetch/FetchRedemptionValues.h"
#endif
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: marrowick-convert [--base-unit TEXT] INPUT OUTPUT\n"
    "   or: marrowick-convert [--base-unit TEXT] [--save-download FILE] [--api-base URL]\n"
    "                         --fetch PERIOD OUTPUT\n";

constexpr std::string_view kHelp =
    "Converts the savings-bond redemption values the US Treasury publishes into a\n"
    "price list for import into your accounting software: one line per issue\n"
    "month, such as\n"
    "  199901EE, 1.087600, 06/2021\n"
    "\n"
    "INPUT is a classic fixed-width value file (such as sb202106.asc) or a JSON or\n"
    "CSV export of the Fiscal Data data set \"Savings Bonds Value Files\"; the\n"
    "content tells which.\n"
    "\n"
    "  --base-unit TEXT  the base unit (default 100): one share stands for $100\n"
    "                    divided by it of face value. The values are in cents for\n"
    "                    a $25 unit; each price is the value divided by 25 and by\n"
    "                    the base unit. EE bonds of January 1999 worth 002719 in\n"
    "                    June 2021 give 1.087600 with 100 ($1 of face value),\n"
    "                    0.108760 with 1000 (10 cents), 108.760000 with 1 ($100).\n"
    "  --fetch PERIOD    download the values of PERIOD (YYYY-MM, or latest for the\n"
    "                    newest month published) from the Fiscal Data API and\n"
    "                    convert them; OUTPUT is written only once the whole\n"
    "                    month has arrived and been checked\n"
    "  --save-download FILE  with --fetch: keep the downloaded records in FILE as\n"
    "                    one JSON document; converting FILE later gives the same\n"
    "                    price list\n"
    "  --api-base URL    with --fetch: the API's address (a mirror or proxy with\n"
    "                    the same interface), by default\n"
    "                    https://api.fiscaldata.treasury.gov/services/api/fiscal_service\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "INPUT or OUTPUT may be - for standard input or standard output.\n"
    "Downloads use HTTPS with the system's certificates and honour the\n"
    "https_proxy, http_proxy and no_proxy variables.\n"
    "Exit status: 0 on success, 1 when the conversion or the download fails (the\n"
    "reason is printed on standard error), 2 for a usage error.\n";

#ifdef _WIN32
// `text`, whose bytes read in `codePage`, as UTF-16.
std::wstring WideText(std::string_view text, UINT codePage) {
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
    return wide;
}

// UTF-16 `text` in `codePage`; what that cannot hold becomes '?'.
std::string NarrowText(std::wstring_view text, UINT codePage) {
    const int length = static_cast<int>(text.size());
    const int size =
        ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}
#endif

// Writes `text`, whose bytes read as `encoding` says (the fixed texts are
// ASCII, the arguments UTF-8). A Windows console shows bytes in its own code
// page, which is neither UTF-8 nor, as a rule, the ANSI code page of a value
// file's bytes: there the text goes out as UTF-16. A redirected stream, and
// every stream elsewhere, gets the bytes as they are.
void Print(
    std::FILE* stream, std::string_view text,
    [[maybe_unused]] marrowick::MessageEncoding encoding = marrowick::MessageEncoding::Utf8) {
#ifdef _WIN32
    const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (!text.empty() && console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
        const std::wstring wide =
            WideText(text, encoding == marrowick::MessageEncoding::Utf8 ? CP_UTF8 : CP_ACP);
        std::fflush(stream);
        DWORD written = 0;
        if (!wide.empty() && ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                             &written, nullptr))
            return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError(std::string_view problem) {
    Print(stderr, "marrowick-convert: ");
    Print(stderr, problem);
    Print(stderr, "\n");
    Print(stderr, kUsage);
    Print(stderr, "Try 'marrowick-convert --help' for more information.\n");
    return 2;
}

// The arguments as the conversion takes paths: UTF-8. On Windows main()'s
// argv is in the ANSI code page, which cannot hold every file name.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) arguments.push_back(NarrowText(wide[i], CP_UTF8));
        ::LocalFree(wide);
        return arguments;
    }
#endif
    return {argv, argv + argc};
}

#ifdef _WIN32
// UTF-8 `text` in the ANSI code page; what it cannot hold becomes '?'.
std::string SystemCodePageText(const std::string& text) {
    return NarrowText(WideText(text, CP_UTF8), CP_ACP);
}
#endif

#ifdef MARROWICK_HAS_FETCH
// The download's timeouts and retry pause, in milliseconds, from the
// environment: only the tests set them, so their local server fails fast.
std::chrono::milliseconds MillisecondsFromEnvironment(const char* name,
                                                      std::chrono::milliseconds fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return *end == '\0' && value >= 0 ? std::chrono::milliseconds(value) : fallback;
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// The saved download goes through the host file layer, so its failures read
// as the conversion's own file failures do.
void SaveDownload(const std::string& path, const std::string& bytes) {
    marrowick::FileSystem& host = marrowick::HostFileSystem();
    marrowick::FileHandle file = 0;
    if (const int code = host.OpenForWriting(path, file)) throw marrowick::FileIoError(code);
    const int writeCode = host.Write(file, bytes.data(), bytes.size());
    const int closeCode = host.Close(file);
    if (writeCode != 0) throw marrowick::FileIoError(writeCode);
    if (closeCode != 0) throw marrowick::FileIoError(closeCode);
}

// Downloads the whole month, checks it, keeps it when asked, and only then
// converts it: a failed download never touches the output.
void FetchAndConvert(const std::string& period, const std::string& outputPath,
                     const std::string& saveDownloadPath, const std::string& apiBase,
                     const std::string& baseUnit) {
    marrowick::FetchOptions options;
    if (!apiBase.empty()) options.apiBase = apiBase;
    options.connectTimeout =
        MillisecondsFromEnvironment("MARROWICK_FETCH_CONNECT_TIMEOUT_MS", options.connectTimeout);
    options.timeout = MillisecondsFromEnvironment("MARROWICK_FETCH_TIMEOUT_MS", options.timeout);
    options.retryPause =
        MillisecondsFromEnvironment("MARROWICK_FETCH_RETRY_PAUSE_MS", options.retryPause);

    std::string month = period;
    if (period == "latest") {
        month = marrowick::LatestRedemptionPeriod(options);
        Print(stderr, "Fetching " + month + " \xE2\x80\xA6\n");
    }
    // The progress line is rewritten in place and blanked once the pages are
    // in, so that a message after it starts on a clean line.
    std::size_t progressWidth = 0;
    if (StandardErrorIsTerminal()) {
        options.progress = [&](std::uint64_t received, std::uint64_t total) {
            const std::string line = "Fetching " + month + ": " + std::to_string(received) +
                                     " of " + std::to_string(total) + " records";
            Print(stderr, "\r" + line);
            progressWidth = std::max(progressWidth, line.size());
        };
    }
    const auto blankProgress = [&] {
        if (progressWidth > 0) Print(stderr, "\r" + std::string(progressWidth, ' ') + "\r");
    };
    std::string document;
    try {
        document = marrowick::FetchRedemptionValues(month, options);
    } catch (...) {
        blankProgress();
        throw;
    }
    blankProgress();

    if (!saveDownloadPath.empty())
        SaveDownload(saveDownloadPath == "-" ? "" : saveDownloadPath, document);
    marrowick::DownloadedInputFileSystem files(std::move(document), marrowick::HostFileSystem());
    marrowick::ConvertValueFile("", outputPath, baseUnit, files);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = Arguments(argc, argv);
    std::optional<std::string> baseUnit;
    std::optional<std::string> fetchPeriod;
    std::optional<std::string> saveDownload;
    std::optional<std::string> apiBase;
    const std::pair<std::string_view, std::optional<std::string>*> valuedOptions[] = {
        {"--base-unit", &baseUnit},
        {"--fetch", &fetchPeriod},
        {"--save-download", &saveDownload},
        {"--api-base", &apiBase},
    };
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view argument = args[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            Print(stdout, kUsage);
            Print(stdout, kHelp);
            return 0;
        } else if (argument == "--version") {
            Print(stdout, "marrowick-convert " MARROWICK_VERSION "\n");
            return 0;
        } else {
            bool known = false;
            for (const auto& [name, value] : valuedOptions) {
                if (argument == name) {
                    // The next argument as it stands: empty, or "-100", is a value too.
                    if (i + 1 == args.size())
                        return UsageError(std::string(name) + " needs a value");
                    *value = args[++i];
                } else if (argument.starts_with(name) && argument.size() > name.size() &&
                           argument[name.size()] == '=') {
                    *value = argument.substr(name.size() + 1);
                } else {
                    continue;
                }
                known = true;
                break;
            }
            if (!known) return UsageError("unknown option " + std::string(argument));
        }
    }
#ifdef _WIN32
    // A base unit the conversion refuses is quoted in a message that reads in
    // the system's code page, as a value file's bytes do (the window passes
    // it so too).
    if (baseUnit) *baseUnit = SystemCodePageText(*baseUnit);
#endif
    if (fetchPeriod) {
#ifdef MARROWICK_HAS_FETCH
        if (paths.size() != 1) return UsageError("expected OUTPUT after --fetch PERIOD");
        if (*fetchPeriod != "latest" && !marrowick::IsRedemptionPeriod(*fetchPeriod)) {
            return UsageError("'" + *fetchPeriod + "' is not a period; use YYYY-MM or latest");
        }
        if (apiBase && !apiBase->starts_with("https://") && !apiBase->starts_with("http://")) {
            return UsageError("--api-base needs an http:// or https:// address");
        }
        if (saveDownload && saveDownload->empty()) {
            return UsageError("an empty file name; use - for standard output");
        }
        if (saveDownload == "-" && paths[0] == "-") {
            return UsageError("--save-download and OUTPUT cannot both be standard output");
        }
#else
        return UsageError("--fetch is not available: this build cannot download");
#endif
    } else {
        if (saveDownload || apiBase)
            return UsageError("--save-download and --api-base need --fetch");
        if (paths.size() != 2) return UsageError("expected INPUT and OUTPUT");
    }
    for (const std::string& path : paths) {
        // Only "-" names a standard stream; an empty name is most likely an
        // unset variable in a script.
        if (path.empty())
            return UsageError("an empty file name; use - for standard input or output");
    }

    // The conversion reads "" as standard input or output.
    for (std::string& path : paths) {
        if (path == "-") path.clear();
    }
    try {
#ifdef MARROWICK_HAS_FETCH
        if (fetchPeriod) {
            FetchAndConvert(*fetchPeriod, paths[0], saveDownload.value_or(""), apiBase.value_or(""),
                            baseUnit.value_or("100"));
            return 0;
        }
#endif
        marrowick::ConvertValueFile(paths[0], paths[1], baseUnit.value_or("100"));
        return 0;
    } catch (const marrowick::ConversionFailure& failure) {
        Print(stderr, marrowick::FailureDisplayText(failure.Message()), failure.Encoding());
    } catch (const std::exception& failure) {
        Print(stderr, marrowick::FailureDisplayText(failure.what()),
              marrowick::MessageEncoding::SystemCodePage);
    }
    Print(stderr, "\n");
    return 1;
}
