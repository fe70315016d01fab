// marrowick-convert: the command-line front end of the conversion.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "conversion/Failures.h"

namespace {

#ifdef MARROWICK_HAS_FETCH
constexpr bool kCanFetch = true;
#else
constexpr bool kCanFetch = false;
#endif

// All of it goes to standard error, so a redirected standard output stays free of it. Status 2
// sets a wrong command line apart from the 1 of a failed run.
int UsageError(const std::string& problem) {
    using marrowick::Print;
    Print(stderr, "marrowick-convert: " + problem + "\n");
    Print(stderr, marrowick::UsageText());
    Print(stderr, "Try 'marrowick-convert --help' for more information.\n");
    return 2;
}

// A failure's message on standard error, as every front end shows it.
int PrintFailure(const std::string& message, marrowick::MessageEncoding encoding) {
    marrowick::Print(stderr, marrowick::FailureDisplayText(message, encoding), encoding);
    marrowick::Print(stderr, "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    marrowick::Options options;
    try {
        options = marrowick::ParseOptions(marrowick::ProgramArguments(argc, argv), kCanFetch);
    } catch (const marrowick::UsageProblem& usage) {
        return UsageError(usage.Problem());
    }
    // Help that was asked for is the program's output, hence standard output and status 0, unlike
    // the usage text in UsageError.
    if (options.action == marrowick::Options::Action::Help) {
        marrowick::Print(stdout, marrowick::UsageText());
        marrowick::Print(stdout, marrowick::HelpText());
        return 0;
    }
    if (options.action == marrowick::Options::Action::Version) {
        // The literals are joined at compile time, so MARROWICK_VERSION must be defined as a
        // string literal.
        marrowick::Print(stdout, "marrowick-convert " MARROWICK_VERSION "\n");
        return 0;
    }
    // The one place a failure is caught: its message, exit status 1.
    try {
        // ParseOptions refuses any two of --tax-year, --plan and --report together, so the order
        // of these tests decides nothing. With none of them a price list is written. What the
        // command returns is the exit status.
        if (options.taxYear) return marrowick::RunTaxYear(options);
        if (options.plan) return marrowick::RunPlan(options);
        return options.report ? marrowick::RunReport(options) : marrowick::RunPriceList(options);
    } catch (const marrowick::ConversionFailure& failure) {
        return PrintFailure(failure.Message(), failure.Encoding());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so its handler must stand before the general
        // one to give this message.
        return PrintFailure("Out of memory", marrowick::MessageEncoding::Utf8);
    } catch (const std::exception& failure) {
        return PrintFailure(failure.what(), marrowick::MessageEncoding::SystemCodePage);
    }
}
