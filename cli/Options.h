#pragma once

// The command line of marrowick-convert, parsed and checked whole into one
// value before anything runs.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Period.h"
#include "conversion/PriceListFormat.h"
#include "conversion/PriceListSelection.h"
#include "conversion/SystemText.h"
#include "download/PeriodRange.h"

namespace marrowick {

// A command line that is not one of the program's: exit status 2.
class UsageProblem : public std::exception {
  public:
    explicit UsageProblem(std::string problem) : problem_(std::move(problem)) {}
    const std::string& Problem() const noexcept { return problem_; }
    const char* what() const noexcept override { return problem_.c_str(); }

  private:
    std::string problem_;
};

struct Options {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    // The base unit as typed ("100" when none is given).
    BaseUnitText baseUnit;
    PriceListFormat format;
    bool formatGiven = false;
    NoPayPricing noPay = NoPayPricing::Zero;
    // "-" is standard input.
    std::optional<std::string> bondsPath;
    bool report = false;
    // A report as a page to print (--format html) rather than CSV.
    bool reportPage = false;
    std::optional<Period> asOf;
    // --plan: each bond's next milestone and what waiting gains.
    bool plan = false;
    // --tax-year: the year whose tax facts to write.
    std::optional<int> taxYear;
    // --tax-year or --plan with --fetch (which then names no PERIOD): the
    // months they need are downloaded.
    bool fetchNeeded = false;
    std::optional<PeriodRange> fetch;
    // "" is standard output, as OUTPUT's "-".
    std::optional<std::string> saveDownload;
    std::optional<std::string> apiBase;
    // The INPUTs, none with --fetch; "" is standard input.
    std::vector<std::string> inputs;
    // "" is standard output.
    std::string output;
};

// The options of `args` (the program's name first). `canFetch`: this build
// has the download. Throws UsageProblem saying what is wrong.
Options ParseOptions(const std::vector<std::string>& args, bool canFetch);

}  // namespace marrowick
