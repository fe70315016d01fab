// What marrowick-convert does, one function per kind of run.
#include "cli/Commands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bonds/BondReport.h"
#include "bonds/BondsFile.h"
#include "bonds/Plan.h"
#include "bonds/TaxYear.h"
#include "bonds/ValueTable.h"
#include "cli/ConsoleText.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/IntegerText.h"
#include "conversion/ReplacementFile.h"
#include "conversion/ValueRows.h"

#ifdef MARROWICK_HAS_FETCH
#include <atomic>
#include <csignal>

#include "download/DownloadPartLoader.h"
#include "download/DownloadText.h"

#ifdef _WIN32
#include "conversion/WindowsHeader.h"
#endif
#endif

namespace marrowick {
namespace {

// Warnings on standard error, after what the run printed.
void Warn(const std::string& warning) {
    Print(stderr, "marrowick-convert: warning: " + warning + "\n", MessageEncoding::Utf8);
}

#ifdef MARROWICK_HAS_FETCH
#ifdef MARROWICK_CONVERT_TESTING
// The test build's bounds, shortened from the environment so that the tests'
// local server fails fast. The shipped program reads no such variable.
void ShortenForTests(FetchOptions& options) {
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

// Downloads the months, with a progress line on a terminal that ends with
// what was written, and converts them (or keeps their values, for a report).
// Nothing when Ctrl-C ended the download.
std::optional<DownloadSummary> FetchAndConvert(DownloadRequest request,
                                               const std::string& apiBase) {
    FetchOptions options;
    if (!apiBase.empty()) options.apiBase = apiBase;
#ifdef MARROWICK_CONVERT_TESTING
    ShortenForTests(options);
#endif
    options.cancel = &interrupted;
    CancelDownloadOnInterrupt();
    std::string months = request.period.Text();
    request.fetching = [&](const std::string& named) {
        months = named;
        Print(stderr, FetchingText(months) + "\n");
    };
    std::vector<std::string> warnings;
    request.warning = [&](const std::string& warning) { warnings.push_back(warning); };
    // The progress line is rewritten in place; it ends with what was written,
    // or is blanked so that a message after it starts on a clean line.
    std::size_t progressWidth = 0;
    std::string progress;
    if (StandardErrorIsTerminal()) {
        options.progress = [&](std::uint64_t received, std::uint64_t total) {
            progress = ProgressText(months, received, total);
            Print(stderr, "\r" + progress);
            progressWidth = std::max(progressWidth, progress.size());
        };
    }
    DownloadSummary summary;
    try {
        summary = DownloadThroughPart(request, options);
    } catch (const DownloadCancelled&) {
        // Interrupted: the progress line stays, and the prompt starts below it.
        Print(stderr, "\n");
        return std::nullopt;
    } catch (...) {
        if (progressWidth > 0) {
            Print(stderr, "\r" + std::string(progressWidth, ' ') + "\r");
        }
        throw;
    }
    if (progressWidth > 0 && request.valuesOnly) {
        Print(stderr, "\r" + progress + "\n");
    } else if (progressWidth > 0 && summary.first && summary.last) {
        Print(stderr, "\r" + progress + "; wrote " + MonthsSpanText(summary) + ", " +
                          GroupedCount(summary.prices) + " prices\n");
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
    if (bondsPath && *bondsPath != "-" && NameTheSameFile(*bondsPath, output)) {
        throw ConversionFailure("OUTPUT " + Named(output) + " is the bonds file; name another file",
                                MessageEncoding::Utf8);
    }
    for (const std::string& input : inputs) {
        // Two names for one file, as a conversion refuses them.
        if (!input.empty() && NameTheSameFile(input, output)) {
            throw FileIoError(32);
        }
    }
    if (output.empty() || !IsReplaceable(output)) return;
    std::string head;
    try {
        head = ReadFileHead(output, std::size_t{4} * 1024);
    } catch (const ConversionFailure&) {
        return;  // none there yet, or one the run's own open will report
    }
    if (HoldsValueRows(head)) {
        throw ConversionFailure(
            "OUTPUT " + output +
                " holds redemption values (a value file or an export), which are not replaced; "
                "name another file",
            MessageEncoding::Utf8);
    }
    if (HoldsBondsSheet(head)) {
        throw ConversionFailure(
            "OUTPUT " + output + " is a bonds file, which is not replaced; name another file",
            MessageEncoding::Utf8);
    }
}

// The price list of `inputs` in OUTPUT: one value file converted in place as
// ever; several read together; a held-only list written beside OUTPUT and
// put in its place, so that a list refused at its end leaves the old one.
PriceListWritten WritePriceList(const std::vector<std::string>& inputs, const std::string& output,
                                const BaseUnitText& base, const PriceListFormat& format,
                                const PriceListSelection& selection) {
    if (inputs.size() > 1) {
        const std::string rows = LoadJoinedValueRows(inputs);
        const std::unique_ptr<ValueSource> source = StoredRows(rows);
        return ConvertRowsToFile(*source, output, base.text, base.encoding, format, selection);
    }
    if (selection.held) {
        return ConvertValueFileToFile(inputs[0], output, base.text, base.encoding, format,
                                      selection);
    }
    return ConvertValueFile(inputs[0], output, base.text, HostFileSystem(), base.encoding, format,
                            selection);
}

// The bonds of --bonds, read before anything else: their mistakes are said
// before a download or a file is touched.
std::vector<Bond> BondsOf(const Options& options) {
    if (!options.bondsPath) return {};
    return ReadBondsFile(*options.bondsPath == "-" ? "" : *options.bondsPath);
}

#ifdef MARROWICK_HAS_FETCH
// A download's request for what `options` ask.
DownloadRequest RequestOf(const Options& options, const PriceListSelection& selection) {
    DownloadRequest request;
    request.period = *options.fetch;
    request.outputPath = options.output;
    if (options.saveDownload) request.saveDownloadPath = *options.saveDownload;
    request.baseUnitText = options.baseUnit.text;
    request.baseUnitEncoding = options.baseUnit.encoding;
    request.format = options.format;
    request.selection = selection;
    request.valuesOnly = options.report;
    return request;
}

// The values of `period`, kept for a bonds report rather than converted;
// nothing when Ctrl-C ended the download.
std::optional<DownloadSummary> FetchValues(const PeriodRange& period, const Options& options) {
    DownloadRequest request;
    request.period = period;
    request.outputPath = options.output;
    request.valuesOnly = true;
    return FetchAndConvert(std::move(request), options.apiBase.value_or(""));
}
#endif

// The values a report reads: one file as a stream, several read together,
// kept as a valuation in the month needs them.
ValueTable ReportValues(const std::vector<std::string>& inputs, std::optional<Period> asOf) {
    if (inputs.size() == 1) return ReadValueTable(inputs[0], asOf);
    const std::string rows = LoadJoinedValueRows(inputs);
    const std::unique_ptr<ValueSource> source = StoredRows(rows);
    ValueTable table;
    ReadValueRows(*source, table, asOf);
    return table;
}

// Every month of value rows held in memory: the plan and the tax year look
// back and forth from their month.
ValueTable EveryMonthOf(const std::string& rows) {
    const std::unique_ptr<ValueSource> source = StoredRows(rows);
    ValueTable table;
    ReadValueRows(*source, table, std::nullopt, KeptMonths::All);
    return table;
}

}  // namespace

int RunPriceList(const Options& options) {
    PriceListSelection selection;
    selection.noPay = options.noPay;
    if (options.bondsPath) selection.held = HeldSymbols(BondsOf(options));
    RefuseOutput(options.output, options.bondsPath, options.inputs);
    PriceListWritten written;
#ifdef MARROWICK_HAS_FETCH
    if (options.fetch) {
        const std::optional<DownloadSummary> summary =
            FetchAndConvert(RequestOf(options, selection), options.apiBase.value_or(""));
        if (!summary) return 130;
        written.heldMissing = summary->heldMissing;
    }
#endif
    if (!options.fetch) {
        written = WritePriceList(options.inputs, options.output, options.baseUnit, options.format,
                                 selection);
    }
    if (!written.heldMissing.empty()) Warn(HeldMissingWarning(written.heldMissing));
    return 0;
}

int RunReport(const Options& options) {
    const std::vector<Bond> bonds = BondsOf(options);
    const std::int32_t baseUnit = ParseBaseUnit(options.baseUnit.text, options.baseUnit.encoding);
    RefuseOutput(options.output, options.bondsPath, options.inputs);
    ValueTable table;
    std::optional<Period> asOf = options.asOf;
#ifdef MARROWICK_HAS_FETCH
    if (options.fetch) {
        const std::optional<DownloadSummary> summary =
            FetchAndConvert(RequestOf(options, {}), options.apiBase.value_or(""));
        if (!summary) return 130;
        asOf = summary->last;
        const std::unique_ptr<ValueSource> rows = StoredRows(summary->valueRows);
        ReadValueRows(*rows, table, asOf);
    }
#endif
    if (!options.fetch) table = ReportValues(options.inputs, asOf);
    const MadeReport made = MakeReport(bonds, table, asOf, baseUnit, options.noPay);
    if (options.reportPage) {
        const std::string name = *options.bondsPath == "-" ? "standard input" : *options.bondsPath;
        WriteWholeFile(options.output,
                       BondReportPage(made.report, name, Period::Today(), baseUnit));
    } else {
        WriteWholeFile(options.output, made.text);
    }
    for (const std::string& warning : made.warnings) Warn(warning);
    return 0;
}

int RunPlan(const Options& options) {
    const std::vector<Bond> bonds = BondsOf(options);
    RefuseOutput(options.output, options.bondsPath, options.inputs);
    std::string rows;
    std::optional<Period> asOf = options.asOf;
#ifdef MARROWICK_HAS_FETCH
    if (options.fetchNeeded) {
        // The newest month, then the twelve before it: the growth looks back
        // a year, and nothing after the newest is published.
        const std::optional<DownloadSummary> newest = FetchValues(PeriodRange::Latest(), options);
        if (!newest) return 130;
        if (!newest->last) throw ConversionFailure("The server publishes no savings bond values");
        asOf = newest->last;
        const std::optional<DownloadSummary> months =
            FetchValues(PeriodRange::Between(asOf->Plus(-12), asOf), options);
        if (!months) return 130;
        rows = months->valueRows;
    }
#endif
    if (!options.fetchNeeded) rows = LoadJoinedValueRows(options.inputs);
    const ValueTable table = EveryMonthOf(rows);
    WriteWholeFile(options.output, PlanText(MakePlan(bonds, table, asOf)));
    return 0;
}

int RunTaxYear(const Options& options) {
    const std::vector<Bond> bonds = BondsOf(options);
    RefuseOutput(options.output, options.bondsPath, options.inputs);
    std::string rows;
    std::map<Period, Period> standIns;
#ifdef MARROWICK_HAS_FETCH
    if (options.fetchNeeded) {
        // Each month the year needs, with the December before it, as a
        // valuation's download asks for them; a month given twice is taken once.
        std::vector<std::string> fetched;
        std::vector<std::string> names;
        // The newest month published first: a month after it (the December
        // of a year not ended) has the newest in its place, as is said.
        const std::optional<DownloadSummary> newest = FetchValues(PeriodRange::Latest(), options);
        if (!newest) return 130;
        fetched.push_back(newest->valueRows);
        names.emplace_back("the newest values");
        for (const Period month : TaxYearMonths(bonds, *options.taxYear)) {
            if (newest->last && month >= *newest->last) {
                if (month > *newest->last) {
                    standIns.insert_or_assign(month, *newest->last);
                    Warn("The server publishes no values of " + month.SlashText() +
                         " yet; the tax year takes those of " + newest->last->SlashText() +
                         ", the newest, in their place");
                }
                continue;
            }
            const std::optional<DownloadSummary> summary =
                FetchValues(PeriodRange::Between(month, month), options);
            if (!summary) return 130;
            fetched.push_back(summary->valueRows);
            names.push_back("the values of " + month.Text());
        }
        rows = JoinValueRows(fetched, names);
    }
#endif
    if (!options.fetchNeeded) rows = LoadJoinedValueRows(options.inputs);
    const ValueTable table = EveryMonthOf(rows);
    const TaxYearReport report = MakeTaxYear(bonds, table, *options.taxYear, standIns);
    const std::string name = *options.bondsPath == "-" ? "standard input" : *options.bondsPath;
    WriteWholeFile(options.output, options.reportPage ? TaxYearPage(report, name, Period::Today())
                                                      : TaxYearText(report));
    return 0;
}

}  // namespace marrowick
