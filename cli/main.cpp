// marrowick-convert: the command-line front end of the conversion.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bonds/BondReport.h"
#include "bonds/BondsFile.h"
#include "bonds/ValueTable.h"
#include "cli/ConsoleText.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/IntegerText.h"
#include "conversion/PriceListFormat.h"
#include "conversion/ReplacementFile.h"
#include "conversion/SystemText.h"

#ifdef MARROWICK_HAS_FETCH
#include <atomic>
#include <csignal>

#include "download/DownloadPart.h"
#include "download/PeriodRange.h"

#ifdef _WIN32
#include <windows.h>
#endif
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: marrowick-convert [--base-unit TEXT] [--format NAME [--namespace NS]]\n"
    "                         [--bonds FILE] [--no-pay HOW] INPUT... OUTPUT\n"
    "   or: marrowick-convert [--base-unit TEXT] [--format NAME [--namespace NS]]\n"
    "                         [--bonds FILE] [--no-pay HOW] [--save-download FILE]\n"
    "                         [--api-base URL] --fetch PERIOD OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --report [--as-of YYYY-MM] [--base-unit TEXT]\n"
    "                         [--no-pay HOW] INPUT... OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --report [--base-unit TEXT] [--no-pay HOW]\n"
    "                         [--save-download FILE] [--api-base URL]\n"
    "                         --fetch MONTH|latest OUTPUT\n";

constexpr std::string_view kHelp =
    "Converts the savings-bond redemption values the US Treasury publishes into a\n"
    "price list for import into your accounting software: one line per issue\n"
    "month, such as\n"
    "  199901EE, 1.087600, 06/2021\n"
    "\n"
    "INPUT is a classic fixed-width value file (such as sb202106.asc) or a JSON or\n"
    "CSV export of the Fiscal Data data set \"Savings Bonds Value Files\"; the\n"
    "content tells which. Several INPUTs are read together as if joined, a month\n"
    "given twice taken once (with other values it is refused). OUTPUT is never\n"
    "a file that holds values or bonds: such a file is refused, not replaced.\n"
    "\n"
    "  --base-unit TEXT  the base unit (default 100): one share stands for $100\n"
    "                    divided by it of face value. The values are in cents for\n"
    "                    a $25 unit; each price is the value divided by 25 and by\n"
    "                    the base unit. EE bonds of January 1999 worth 002719 in\n"
    "                    June 2021 give 1.087600 with 100 ($1 of face value),\n"
    "                    0.108760 with 1000 (10 cents), 108.760000 with 1 ($100).\n"
    "  --format NAME     the program the price list is for, and how to import it:\n"
    "@FORMATS@"
    "                    Quicken's lines end in CR LF, the others' in LF, on\n"
    "                    every system; the dates are the first of the month. A\n"
    "                    bond in its first months, which the Treasury marks NO\n"
    "                    PAY, is priced 0.000000 in every format. A whole\n"
    "                    history takes hledger and Beancount many seconds per\n"
    "                    command: fetch from your first bond's month on\n"
    "                    (--fetch 2015-01..latest) rather than all\n"
    "  --namespace NS    with --format gnucash: the namespace (the type) of the\n"
    "                    bonds' securities in GnuCash, by default SAVINGSBOND\n"
    "  --fetch PERIOD    download the values of PERIOD from the Fiscal Data API\n"
    "                    and convert them into one price list, months oldest\n"
    "                    first; OUTPUT is written only once every record has\n"
    "                    arrived and been checked. PERIOD is a month (YYYY-MM),\n"
    "                    latest (the newest month published), a range FROM..TO\n"
    "                    (2020-01..2020-12; TO may be latest: 2019-01..latest),\n"
    "                    or all (every month published, a whole history)\n"
    "  --bonds FILE      the bonds you hold, a CSV file whose first line names its\n"
    "                    columns: Series (E, EE, I or S), Denomination (a paper\n"
    "                    bond's face value in whole dollars, an electronic\n"
    "                    bond's amount paid), Issue Date (MM/YYYY, YYYY-MM or a\n"
    "                    spreadsheet's date such as 6/1/2003 or Jun 2003),\n"
    "                    and Serial Number and Form (paper or electronic) if you\n"
    "                    like:\n"
    "                      Series,Denomination,Issue Date,Serial Number,Form\n"
    "                      EE,100,01/1999,C123456789EE,paper\n"
    "                      I,137.42,2020-05,,electronic\n"
    "                    Without --report the\n"
    "                    price list holds only the lines of your bonds' symbols\n"
    "                    (a symbol the values lack is named in a warning);\n"
    "                    commas, semicolons or tabs between the columns\n"
    "  --report          with --bonds: write instead a CSV report of your bonds\n"
    "                    valued in one month: a row per bond with its Issue\n"
    "                    Price, Value, Interest, YTD Interest (since the December\n"
    "                    before), Final Maturity, Note (NI not yet issued, NE not\n"
    "                    yet payable, P5 three months' interest penalty\n"
    "                    included, MA matured) and the Shares to enter in your\n"
    "                    program, then the totals. The month is --as-of, by\n"
    "                    default INPUT's newest, or the month fetched; with\n"
    "                    --fetch it downloads that month and the December\n"
    "                    before. Shares x price = value: enter the Shares as\n"
    "                    the number of shares of the bond's symbol in Quicken\n"
    "                    or GnuCash\n"
    "  --as-of YYYY-MM   with --report and INPUT: the month to value the bonds in\n"
    "                    (each row's Value Month says which it was)\n"
    "  --no-pay HOW      how a month the Treasury marks NO PAY (a bond in its\n"
    "                    first months) is priced: zero (the default) or\n"
    "                    issue-price (EE 0.500000 and I 1.000000 per $1 of face\n"
    "                    with base unit 100); in a report such a bond's Value is\n"
    "                    then its Issue Price\n"
    "  --save-download FILE  with --fetch: keep the downloaded records in FILE as\n"
    "                    one JSON document once they are checked; converting\n"
    "                    FILE later gives the same price list\n"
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
    "reason is printed on standard error), 2 for a usage error, 130 when Ctrl-C\n"
    "ends a download (which then leaves every file as it was).\n";

// How each program takes the list in, in this help's own words: lines of
// the help after the program's name and an example of its lines.
struct ImportSteps {
    marrowick::PriceProgram program;
    const char* lines;
};
constexpr ImportSteps kImportSteps[] = {
    {marrowick::PriceProgram::Quicken,
     "Quicken for Windows: File > File Import > Import\n"
     "Security Prices\n"},
    {marrowick::PriceProgram::GnuCash,
     "GnuCash: File > Import > Import Prices from a CSV\n"
     "file; skip 1 leading line, date format y-m-d, and give\n"
     "each column the type its header names. GnuCash marks\n"
     "every line of a bond your book does not hold as an\n"
     "error and keeps Next disabled until you tick Skip\n"
     "Errors\n"},
    {marrowick::PriceProgram::Hledger,
     "include OUTPUT in your journal (include prices.journal);\n"
     "put the line  commodity $1,000.00  in the journal too,\n"
     "or hledger shows every dollar amount with six decimals\n"},
    {marrowick::PriceProgram::Ledger,
     "Ledger: ledger --price-db OUTPUT (or include it in the\n"
     "journal)\n"},
    {marrowick::PriceProgram::Beancount,
     "include \"OUTPUT\" in your ledger; a commodity must\n"
     "begin with a capital letter, so the symbols begin\n"
     "with SB\n"},
    {marrowick::PriceProgram::Moneydance,
     "Moneydance with the Security History Load extension:\n"
     "Extensions > Security History Load; the Date field\n"
     "reads in the date format of Moneydance's preferences,\n"
     "which must put the year first\n"},
};

// Every program of the table: its name, the lines of its list for the
// January 1999 EE bonds in June 2021, and how to import it.
std::string FormatsHelp() {
    const std::string indent(20, ' ');
    std::string help;
    for (const marrowick::PriceProgramRow& row : marrowick::kPricePrograms) {
        help += indent + std::string(row.name) +
                (row.program == marrowick::kPricePrograms.front().program ? " (the default)" : "") +
                "\n";
        if (!row.header.empty()) help += indent + "  " + std::string(row.header) + "\n";
        const auto expand = [&](std::string_view text) {
            return marrowick::ExpandLineText(text, "2021", "06",
                                             marrowick::PriceListFormat::kDefaultNamespace);
        };
        help += indent + "  " + expand(row.beforeSymbol) + "199901EE" + expand(row.beforePrice) +
                "1.087600" + expand(row.afterPrice) + "\n";
        for (const ImportSteps& steps : kImportSteps) {
            if (steps.program != row.program) continue;
            for (std::string_view lines = steps.lines; !lines.empty();) {
                const std::size_t end = lines.find('\n');
                help += indent + "  " + std::string(lines.substr(0, end)) + "\n";
                lines.remove_prefix(end + 1);
            }
        }
    }
    return help;
}

std::string HelpText() {
    std::string help(kHelp);
    const std::size_t at = help.find("@FORMATS@");
    help.replace(at, 9, FormatsHelp());
    return help;
}

using marrowick::Print;

// A failure's message on standard error, as every front end shows it.
void PrintFailure(const std::string& message, marrowick::MessageEncoding encoding) {
    Print(stderr, marrowick::FailureDisplayText(message, encoding), encoding);
    Print(stderr, "\n");
}

#ifdef MARROWICK_HAS_FETCH
// Whether `text` begins with http:// or https://, in any case.
bool IsWebAddress(std::string_view text) {
    std::string scheme(text.substr(0, 8));
    for (char& c : scheme) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}
#endif

// "the formats are quicken, gnucash, ... and moneydance"
std::string FormatNames() {
    std::string names = "the formats are ";
    for (std::size_t i = 0; i < marrowick::kPricePrograms.size(); ++i) {
        if (i > 0) names += i + 1 < marrowick::kPricePrograms.size() ? ", " : " and ";
        names += marrowick::kPricePrograms[i].name;
    }
    return names;
}

// The base unit of a report's shares, refused as the conversion refuses it.
std::int32_t ParseBaseUnit(const marrowick::BaseUnitText& base) {
    try {
        return marrowick::ParseIntegerText(base.text);
    } catch (const marrowick::IntegerTextError&) {
        throw marrowick::IntegerTextError(base.text, base.encoding);
    }
}

int UsageError(std::string_view problem) {
    Print(stderr, "marrowick-convert: ");
    Print(stderr, problem);
    Print(stderr, "\n");
    Print(stderr, kUsage);
    Print(stderr, "Try 'marrowick-convert --help' for more information.\n");
    return 2;
}

// Warnings on standard error, after what the run printed.
void Warn(const std::string& warning) {
    Print(stderr, "marrowick-convert: warning: " + warning + "\n",
          marrowick::MessageEncoding::Utf8);
}

#ifdef MARROWICK_HAS_FETCH
#ifdef MARROWICK_CONVERT_TESTING
// The test build's bounds, shortened from the environment so that the tests'
// local server fails fast. The shipped program reads no such variable.
void ShortenForTests(marrowick::FetchOptions& options) {
    const auto milliseconds = [](const char* name, auto& value) {
        if (const char* text = std::getenv(name); text != nullptr && *text != '\0') {
            value = std::chrono::duration_cast<std::remove_reference_t<decltype(value)>>(
                std::chrono::milliseconds(std::strtoll(text, nullptr, 10)));
        }
    };
    milliseconds("MARROWICK_TEST_TIMEOUT_MS", options.timeout);
    milliseconds("MARROWICK_TEST_CONNECT_TIMEOUT_MS", options.connectTimeout);
    milliseconds("MARROWICK_TEST_RETRY_PAUSE_MS", options.retryPause);
    milliseconds("MARROWICK_TEST_STALL_TIMEOUT_MS", options.stallTimeout);
    milliseconds("MARROWICK_TEST_DEADLINE_MS", options.deadline);
    if (const char* text = std::getenv("MARROWICK_TEST_MAX_PAGES"); text != nullptr) {
        options.maxPages = std::strtoull(text, nullptr, 10);
    }
    if (const char* text = std::getenv("MARROWICK_TEST_CA_FILE"); text != nullptr) {
        options.caFile = text;
    }
}
#endif

// Set by Ctrl-C during a download, which then ends leaving every file as it was.
std::atomic<bool> interrupted = false;

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    return TRUE;
}
#else
extern "C" void OnInterrupt(int) { interrupted = true; }
#endif

// Ctrl-C cancels the download instead of ending the program on the spot: a
// file half written beside its place is then removed. A second Ctrl-C ends
// the program at once.
void CancelDownloadOnInterrupt() {
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
#endif
}

// "547,200": a count as a person reads it.
std::string Grouped(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// Downloads the months, with a progress line on a terminal that ends with
// what was written, and converts them (or keeps their values, for a report).
// Nothing when Ctrl-C ended the download.
std::optional<marrowick::DownloadSummary> FetchAndConvert(marrowick::DownloadRequest request,
                                                          const std::string& apiBase) {
    marrowick::FetchOptions options;
    if (!apiBase.empty()) options.apiBase = apiBase;
#ifdef MARROWICK_CONVERT_TESTING
    ShortenForTests(options);
#endif
    options.cancel = &interrupted;
    CancelDownloadOnInterrupt();
    std::string months = request.period.Text();
    request.fetching = [&](const std::string& named) {
        months = named;
        marrowick::Print(stderr, "Fetching " + months + " \xE2\x80\xA6\n");
    };
    std::vector<std::string> warnings;
    request.warning = [&](const std::string& warning) { warnings.push_back(warning); };
    // The progress line is rewritten in place; it ends with what was written,
    // or is blanked so that a message after it starts on a clean line.
    std::size_t progressWidth = 0;
    std::string progress;
    if (marrowick::StandardErrorIsTerminal()) {
        options.progress = [&](std::uint64_t received, std::uint64_t total) {
            progress = "Fetching " + months + ": " + std::to_string(received) + " of " +
                       std::to_string(total) + " records";
            marrowick::Print(stderr, "\r" + progress);
            progressWidth = std::max(progressWidth, progress.size());
        };
    }
    marrowick::DownloadSummary summary;
    try {
        summary = marrowick::DownloadThroughPart(request, options);
    } catch (const marrowick::DownloadCancelled&) {
        // Interrupted: the progress line stays, and the prompt starts below it.
        marrowick::Print(stderr, "\n");
        return std::nullopt;
    } catch (...) {
        if (progressWidth > 0) {
            marrowick::Print(stderr, "\r" + std::string(progressWidth, ' ') + "\r");
        }
        throw;
    }
    if (progressWidth > 0 && request.valuesOnly) {
        marrowick::Print(stderr, "\r" + progress + "\n");
    } else if (progressWidth > 0 && summary.first && summary.last) {
        const std::string written = *summary.first == *summary.last
                                        ? summary.first->Text()
                                        : summary.first->Text() + " to " + summary.last->Text();
        marrowick::Print(stderr, "\r" + progress + "; wrote " + written + ", " +
                                     Grouped(summary.prices) + " prices\n");
    }
    for (const std::string& warning : warnings) Warn(warning);
    return summary;
}
#endif

// "the bonds file b.csv": a file as a message names it.
std::string Named(const std::string& path) { return path.empty() ? "standard output" : path; }

// Refuses an OUTPUT that would replace what the run reads or what the user
// keeps: an INPUT or the bonds file (under any of its names), or a file
// whose content is values or bonds. A price list, a report or a journal is
// replaced.
void RefuseOutput(const std::string& output, const std::optional<std::string>& bondsPath,
                  const std::vector<std::string>& inputs) {
    if (bondsPath && *bondsPath != "-" && marrowick::NameTheSameFile(*bondsPath, output)) {
        throw marrowick::ConversionFailure(
            "OUTPUT " + Named(output) + " is the bonds file; name another file",
            marrowick::MessageEncoding::Utf8);
    }
    for (const std::string& input : inputs) {
        // Two names for one file, as a conversion refuses them.
        if (!input.empty() && marrowick::NameTheSameFile(input, output)) {
            throw marrowick::FileIoError(32);
        }
    }
    if (output.empty() || !marrowick::IsReplaceable(output)) return;
    std::string head;
    try {
        head = marrowick::ReadFileHead(output, 64 * 1024);
    } catch (const marrowick::ConversionFailure&) {
        return;  // none there yet, or one the run's own open will report
    }
    if (marrowick::HoldsValueRows(head)) {
        throw marrowick::ConversionFailure(
            "OUTPUT " + output +
                " holds redemption values (a value file or an export), which are not replaced; "
                "name another file",
            marrowick::MessageEncoding::Utf8);
    }
    if (marrowick::HoldsBondsSheet(head)) {
        throw marrowick::ConversionFailure(
            "OUTPUT " + output + " is a bonds file, which is not replaced; name another file",
            marrowick::MessageEncoding::Utf8);
    }
}

// The price list of `inputs` in OUTPUT: one value file converted in place as
// ever; several read together; a held-only list written beside OUTPUT and
// put in its place, so that a list refused at its end leaves the old one.
marrowick::PriceListWritten WritePriceList(const std::vector<std::string>& inputs,
                                           const std::string& output,
                                           const marrowick::BaseUnitText& base,
                                           const marrowick::PriceListFormat& format,
                                           const marrowick::PriceListSelection& selection) {
    if (inputs.size() > 1) {
        const std::string rows = marrowick::LoadJoinedValueRows(inputs);
        const std::unique_ptr<marrowick::ValueSource> source = marrowick::StoredRows(rows);
        return marrowick::ConvertRowsToFile(*source, output, base.text, base.encoding, format,
                                            selection);
    }
    if (selection.held) {
        return marrowick::ConvertValueFileToFile(inputs[0], output, base.text, base.encoding,
                                                 format, selection);
    }
    return marrowick::ConvertValueFile(inputs[0], output, base.text, marrowick::HostFileSystem(),
                                       base.encoding, format, selection);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = marrowick::ProgramArguments(argc, argv);
    std::optional<std::string> baseUnit;
    std::optional<std::string> fetchPeriod;
#ifdef MARROWICK_HAS_FETCH
    std::optional<marrowick::PeriodRange> fetchRange;
#endif
    std::optional<std::string> saveDownload;
    std::optional<std::string> apiBase;
    std::optional<std::string> formatName;
    std::optional<std::string> gnuCashNamespace;
    std::optional<std::string> bondsPath;
    std::optional<std::string> asOfText;
    std::optional<std::string> noPayText;
    const std::pair<std::string_view, std::optional<std::string>*> valuedOptions[] = {
        {"--base-unit", &baseUnit},
        {"--format", &formatName},
        {"--namespace", &gnuCashNamespace},
        {"--fetch", &fetchPeriod},
        {"--save-download", &saveDownload},
        {"--api-base", &apiBase},
        {"--bonds", &bondsPath},
        {"--as-of", &asOfText},
        {"--no-pay", &noPayText},
    };
    bool report = false;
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
            Print(stdout, HelpText());
            return 0;
        } else if (argument == "--report") {
            report = true;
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
    marrowick::PriceListFormat format;
    if (formatName) {
        const auto program = marrowick::PriceProgramNamed(*formatName);
        if (!program) return UsageError("unknown format '" + *formatName + "'; " + FormatNames());
        format.program = *program;
    }
    if (gnuCashNamespace) {
        // Only GnuCash's lines hold a namespace: one given for another
        // program would be silently dropped.
        if (format.program != marrowick::PriceProgram::GnuCash)
            return UsageError("--namespace needs --format gnucash");
        if (!marrowick::IsUsableGnuCashNamespace(*gnuCashNamespace)) {
            return UsageError(
                "the namespace must not be empty or hold a comma, a double quote or a line "
                "break");
        }
        format.gnuCashNamespace = *gnuCashNamespace;
    }
    // As the window hands it over too.
    const marrowick::BaseUnitText base = marrowick::BaseUnitAsTyped(baseUnit.value_or("100"));
    marrowick::PriceListSelection selection;
    if (noPayText) {
        if (*noPayText == "issue-price") {
            selection.noPay = marrowick::NoPayPricing::IssuePrice;
        } else if (*noPayText != "zero") {
            return UsageError("--no-pay takes zero or issue-price");
        }
    }
    if (bondsPath && bondsPath->empty()) {
        return UsageError("an empty file name; use - for standard input");
    }
    if (report && !bondsPath) return UsageError("--report needs --bonds FILE");
    if (report && (formatName || gnuCashNamespace)) {
        return UsageError("--format and --namespace shape a price list, not a report");
    }
    if (asOfText && !report) return UsageError("--as-of goes with --report");
    if (asOfText && fetchPeriod) {
        return UsageError(
            "--as-of goes with INPUT; with --fetch the report is of the month fetched");
    }
    std::optional<marrowick::Period> asOf;
    if (asOfText) {
        asOf = marrowick::Period::Parse(*asOfText);
        if (!asOf) return UsageError("'" + *asOfText + "' is not a month; use YYYY-MM");
    }
    if (fetchPeriod) {
#ifdef MARROWICK_HAS_FETCH
        if (paths.size() != 1) return UsageError("expected OUTPUT after --fetch PERIOD");
        std::string why;
        fetchRange = marrowick::ParsePeriodRange(*fetchPeriod, why);
        if (!fetchRange) return UsageError(why);
        if (report && !fetchRange->latest && fetchRange->first != fetchRange->last) {
            return UsageError("a report values the bonds in one month: --fetch MONTH or latest");
        }
        if (apiBase && !IsWebAddress(*apiBase)) {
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
        if (paths.size() < 2) return UsageError("expected INPUT and OUTPUT");
    }
    for (const std::string& path : paths) {
        // Only "-" names a standard stream; an empty name is most likely an
        // unset variable in a script.
        if (path.empty())
            return UsageError("an empty file name; use - for standard input or output");
    }
    if (std::count(paths.begin(), paths.end() - 1, "-") > 1) {
        return UsageError("standard input can be only one INPUT");
    }

    // The conversion reads "" as standard input or output.
    for (std::string& path : paths) {
        if (path == "-") path.clear();
    }
    try {
        // The bonds, and for a report the base unit of its shares, are read
        // before anything else: their mistakes are said before a download.
        std::vector<marrowick::Bond> bonds;
        if (bondsPath) {
            bonds = marrowick::ReadBondsFile(*bondsPath == "-" ? "" : *bondsPath);
            selection.held = marrowick::HeldSymbols(bonds);
        }
        std::int32_t reportBaseUnit = 100;
        if (report) reportBaseUnit = ParseBaseUnit(base);
        const std::string output = paths.back();
        paths.pop_back();
        const std::vector<std::string>& inputs = paths;
        RefuseOutput(output, bondsPath, inputs);
        marrowick::ValueTable table;
#ifdef MARROWICK_HAS_FETCH
        if (fetchPeriod) {
            marrowick::DownloadRequest request;
            request.period = *fetchRange;
            request.outputPath = output;
            if (saveDownload) request.saveDownloadPath = *saveDownload == "-" ? "" : *saveDownload;
            request.baseUnitText = base.text;
            request.baseUnitEncoding = base.encoding;
            request.format = format;
            request.selection = selection;
            request.valuesOnly = report;
            const std::optional<marrowick::DownloadSummary> summary =
                FetchAndConvert(std::move(request), apiBase.value_or(""));
            if (!summary) return 130;
            if (!report) {
                if (!summary->heldMissing.empty()) {
                    Warn(marrowick::HeldMissingWarning(summary->heldMissing));
                }
                return 0;
            }
            asOf = summary->last;
            const std::unique_ptr<marrowick::ValueSource> rows =
                marrowick::StoredRows(summary->valueRows);
            marrowick::ReadValueRows(*rows, table, asOf);
        }
#endif
        if (!report) {
            const marrowick::PriceListWritten written =
                WritePriceList(inputs, output, base, format, selection);
            if (!written.heldMissing.empty()) {
                Warn(marrowick::HeldMissingWarning(written.heldMissing));
            }
            return 0;
        }
        if (!fetchPeriod) {
            if (inputs.size() == 1) {
                table = marrowick::ReadValueTable(inputs[0], asOf);
            } else {
                const std::string rows = marrowick::LoadJoinedValueRows(inputs);
                const std::unique_ptr<marrowick::ValueSource> source = marrowick::StoredRows(rows);
                marrowick::ReadValueRows(*source, table, asOf);
            }
            if (!asOf) asOf = table.Newest();
            if (!asOf) throw marrowick::ConversionFailure("The values hold no month");
            if (!table.Holds(*asOf)) {
                throw marrowick::ConversionFailure("The values hold no month " + asOf->SlashText());
            }
        }
        const marrowick::BondReport made =
            marrowick::MakeBondReport(bonds, table, *asOf, reportBaseUnit, selection.noPay);
        marrowick::WriteWholeFile(output, marrowick::BondReportText(made));
        if (made.missingDecember) {
            Warn(marrowick::MissingDecemberWarning(*made.missingDecember, *asOf));
        }
        return 0;
    } catch (const marrowick::ConversionFailure& failure) {
        PrintFailure(failure.Message(), failure.Encoding());
    } catch (const std::bad_alloc&) {
        PrintFailure("Out of memory", marrowick::MessageEncoding::Utf8);
    } catch (const std::exception& failure) {
        PrintFailure(failure.what(), marrowick::MessageEncoding::SystemCodePage);
    }
    return 1;
}
