// marrowick-convert: the command-line front end of the conversion.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>
#endif

namespace {

constexpr std::string_view kUsage = "Usage: marrowick-convert [--base-unit TEXT] INPUT OUTPUT\n";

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
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "INPUT or OUTPUT may be - for standard input or standard output.\n"
    "Exit status: 0 on success, 1 when the conversion fails (the reason is\n"
    "printed on standard error), 2 for a usage error.\n";

void Print(std::FILE* stream, std::string_view text) {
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
        for (int i = 0; i < count; ++i) {
            const int size =
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string text(size > 0 ? static_cast<std::size_t>(size) : 1u, '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
            text.pop_back();  // the terminating NUL
            arguments.push_back(std::move(text));
        }
        ::LocalFree(wide);
        return arguments;
    }
#endif
    return {argv, argv + argc};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = Arguments(argc, argv);
    std::string baseUnit = "100";
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view argument = args[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--base-unit") {
            // The next argument as it stands: empty, or "-100", is a base unit too.
            if (i + 1 == args.size()) return UsageError("--base-unit needs a value");
            baseUnit = args[++i];
        } else if (argument.starts_with("--base-unit=")) {
            baseUnit = argument.substr(std::string_view("--base-unit=").size());
        } else if (argument == "--help" || argument == "-h") {
            Print(stdout, kUsage);
            Print(stdout, kHelp);
            return 0;
        } else if (argument == "--version") {
            Print(stdout, "marrowick-convert " MARROWICK_VERSION "\n");
            return 0;
        } else {
            return UsageError("unknown option " + std::string(argument));
        }
    }
    if (paths.size() != 2) return UsageError("expected INPUT and OUTPUT");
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
        marrowick::ConvertValueFile(paths[0], paths[1], baseUnit);
        return 0;
    } catch (const marrowick::ConversionFailure& failure) {
        Print(stderr, marrowick::FailureDisplayText(failure.Message()));
    } catch (const std::exception& failure) {
        Print(stderr, marrowick::FailureDisplayText(failure.what()));
    }
    Print(stderr, "\n");
    return 1;
}
