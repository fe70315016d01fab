// The command line of marrowick-convert.
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace marrowick {
namespace {

// The options that take a value, as typed.
struct Typed {
    // An option left out stays nullopt, while one typed with nothing, as in --bonds=, holds an
    // empty string; the checks below tell the two apart.
    std::optional<std::string> baseUnit;
    std::optional<std::string> format;
    std::optional<std::string> gnuCashNamespace;
    std::optional<std::string> fetch;
    std::optional<std::string> saveDownload;
    std::optional<std::string> apiBase;
    std::optional<std::string> bonds;
    std::optional<std::string> asOf;
    std::optional<std::string> noPay;
    std::optional<std::string> taxYear;
    bool report = false;
    bool plan = false;
    std::vector<std::string> paths;
};

// Refusals in this file leave by this exception, so the code after a check may rely on what was
// checked; noreturn tells the compiler so.
[[noreturn]] void Refuse(std::string problem) { throw UsageProblem(std::move(problem)); }

// Whether `text` begins with http:// or https://, in any case.
bool IsWebAddress(std::string_view text) {
    std::string scheme(text.substr(0, 8));
    for (char& c : scheme) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}

// "the formats are quicken, gnucash, ... and moneydance"
std::string FormatNames() {
    std::string names = "the formats are ";
    for (std::size_t i = 0; i < kPricePrograms.size(); ++i) {
        if (i > 0) names += i + 1 < kPricePrograms.size() ? ", " : " and ";
        names += kPricePrograms[i].name;
    }
    return names;
}

// Takes the value of option `argument` at `i` (--name VALUE or --name=VALUE)
// into its place in `typed`; false when it names no option with a value.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, Typed& typed) {
    // Each name is paired with its field in typed, so a match can store the value through the
    // pointer. A new option needs an entry here and a larger array size.
    const std::array<std::pair<std::string_view, std::optional<std::string>*>, 10> valued = {{
        {"--base-unit", &typed.baseUnit},
        {"--format", &typed.format},
        {"--namespace", &typed.gnuCashNamespace},
        {"--fetch", &typed.fetch},
        {"--save-download", &typed.saveDownload},
        {"--api-base", &typed.apiBase},
        {"--bonds", &typed.bonds},
        {"--as-of", &typed.asOf},
        {"--no-pay", &typed.noPay},
        {"--tax-year", &typed.taxYear},
    }};
    const std::string_view argument = args[i];
    for (const auto& [name, value] : valued) {
        // Moving i onto the value makes the loop in ReadArguments pass over it. An option given
        // twice keeps its last value.
        if (argument == name) {
            // The next argument as it stands: empty, or "-100", is a value too.
            if (i + 1 == args.size()) Refuse(std::string(name) + " needs a value");
            *value = args[++i];
            return true;
        }
        // The "=" must follow the name directly, so "--bondsX=a" is not taken for --bonds. Only
        // that first "=" splits: "--bonds=a=b" gives "a=b".
        if (argument.starts_with(name) && argument.size() > name.size() &&
            argument[name.size()] == '=') {
            *value = argument.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

// The arguments sorted into options and paths; --help and --version end
// the reading where they stand.
std::optional<Options::Action> ReadArguments(const std::vector<std::string>& args, Typed& typed) {
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view argument = args[i];
        // A lone "-" is a path, and so is an empty argument, which ReadPaths refuses later. After
        // "--" even "--report" is a path.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            typed.paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Arguments after this one are not looked at, but an unknown option before it has
            // already been refused.
            return Options::Action::Help;
        } else if (argument == "--version") {
            return Options::Action::Version;
        } else if (argument == "--report") {
            typed.report = true;
        } else if (argument == "--plan") {
            typed.plan = true;
        } else if (!TakeValue(args, i, typed)) {
            Refuse("unknown option " + std::string(argument));
        }
    }
    return std::nullopt;
}

// What --format may be depends on the kind of output: ReadTaxYear checks it for a tax year, a
// report allows two forms, and otherwise it must name a price list program.
void ReadFormat(const Typed& typed, Options& options) {
    // The tax year's forms are its own.
    if (typed.taxYear) return;
    // A report's own forms.
    if (typed.report && typed.format) {
        if (*typed.format != "csv" && *typed.format != "html") {
            Refuse("a report's --format is csv (the default) or html");
        }
        options.reportPage = *typed.format == "html";
        return;
    }
    if (typed.format) {
        const std::optional<PriceProgram> program = PriceProgramNamed(*typed.format);
        if (!program) Refuse("unknown format '" + *typed.format + "'; " + FormatNames());
        options.format.program = *program;
        options.formatGiven = true;
    }
    if (!typed.gnuCashNamespace) return;
    // Only GnuCash's lines hold a namespace: one given for another program
    // would be silently dropped.
    if (options.format.program != PriceProgram::GnuCash) {
        Refuse("--namespace needs --format gnucash");
    }
    if (!IsUsableGnuCashNamespace(*typed.gnuCashNamespace)) {
        Refuse("the namespace must not be empty or hold a comma, a double quote or a line break");
    }
    options.format.gnuCashNamespace = *typed.gnuCashNamespace;
}

// Runs inside ReadBondsOptions, ahead of its --as-of checks, so that a plan with both --fetch and
// --as-of is refused in words about the plan, not the report.
void ReadPlan(const Typed& typed, Options& options) {
    if (!typed.plan) return;
    if (!typed.bonds) Refuse("--plan needs --bonds FILE");
    if (typed.report || typed.taxYear) {
        Refuse("--plan, --report and --tax-year write different files: give one");
    }
    if (typed.fetch && typed.asOf) {
        Refuse("--as-of goes with INPUT; with --fetch the plan is of the newest month published");
    }
    if (typed.format || typed.noPay) Refuse("--plan takes no --format or --no-pay");
    options.plan = true;
}

void ReadBondsOptions(const Typed& typed, Options& options) {
    // "zero" passes both tests and leaves the default, NoPayPricing::Zero, in place.
    if (typed.noPay && *typed.noPay == "issue-price") {
        options.noPay = NoPayPricing::IssuePrice;
    } else if (typed.noPay && *typed.noPay != "zero") {
        Refuse("--no-pay takes zero or issue-price");
    }
    if (typed.bonds && typed.bonds->empty()) {
        Refuse("an empty file name; use - for standard input");
    }
    options.bondsPath = typed.bonds;
    options.report = typed.report;
    if (typed.report && !typed.bonds) Refuse("--report needs --bonds FILE");
    if (typed.report && typed.gnuCashNamespace) {
        Refuse("--namespace shapes a price list, not a report");
    }
    ReadPlan(typed, options);
    if (typed.asOf && !typed.report && !typed.plan) Refuse("--as-of goes with --report");
    if (typed.asOf && typed.fetch) {
        Refuse("--as-of goes with INPUT; with --fetch the report is of the month fetched");
    }
    if (typed.asOf) {
        options.asOf = Period::Parse(*typed.asOf);
        if (!options.asOf) Refuse("'" + *typed.asOf + "' is not a month; use YYYY-MM");
    }
}

void ReadTaxYear(const Typed& typed, Options& options) {
    if (!typed.taxYear) return;
    if (!typed.bonds) Refuse("--tax-year needs --bonds FILE");
    if (typed.report) Refuse("--tax-year and --report write different files: give one");
    if (typed.asOf || typed.noPay) Refuse("--tax-year takes no --as-of or --no-pay");
    if (typed.format && *typed.format != "csv" && *typed.format != "html") {
        Refuse("the tax year's --format is csv (the default) or html");
    }
    // An optional without a value equals no string, so leaving out --format gives CSV.
    options.reportPage = typed.format == "html";
    const std::string& text = *typed.taxYear;
    // Exactly four digits keep signs and blanks out, and std::stoi below cannot throw on them.
    const bool year = text.size() == 4 && std::all_of(text.begin(), text.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    // Texts of four digits sort as their numbers do, so comparing them as text is enough: "1941"
    // is refused and "1942" accepted.
    if (!year || text < "1942") Refuse("'" + text + "' is not a year; use YYYY");
    options.taxYear = std::stoi(text);
}

// --tax-year or --plan --fetch OUTPUT: the download asks for the months they
// need, so --fetch names no PERIOD and what follows it is OUTPUT.
void ReadNeededFetch(Typed& typed, Options& options) {
    // ReadBondsOptions and ReadTaxYear must have run before this, since they set the two options
    // tested here.
    if ((!options.taxYear && !options.plan) || !typed.fetch) return;
    if (!typed.paths.empty()) Refuse("expected only OUTPUT after --fetch");
    // TakeValue stored the word after --fetch as its value. In "--tax-year 2020 --bonds b.csv
    // --fetch out.csv" that word is out.csv, which becomes the only path.
    typed.paths.push_back(*typed.fetch);
    // Emptied so that ParseOptions skips ReadFetch, which would read the file name as a period.
    typed.fetch.reset();
    options.fetchNeeded = true;
}

void ReadFetch(const Typed& typed, bool canFetch, Options& options) {
    if (!canFetch) Refuse("--fetch is not available: this build cannot download");
    if (typed.paths.size() != 1) Refuse("expected OUTPUT after --fetch PERIOD");
    std::string why;
    options.fetch = ParsePeriodRange(*typed.fetch, why);
    if (!options.fetch) Refuse(why);
    if (typed.report && !options.fetch->latest && options.fetch->first != options.fetch->last) {
        Refuse("a report values the bonds in one month: --fetch MONTH or latest");
    }
    if (typed.apiBase && !IsWebAddress(*typed.apiBase)) {
        Refuse("--api-base needs an http:// or https:// address");
    }
    if (typed.saveDownload && typed.saveDownload->empty()) {
        Refuse("an empty file name; use - for standard output");
    }
    if (typed.saveDownload == "-" && typed.paths[0] == "-") {
        Refuse("--save-download and OUTPUT cannot both be standard output");
    }
    options.apiBase = typed.apiBase;
    // "" stands for standard output from here on, which is why a typed empty name had to be
    // refused above: it would have turned into standard output unnoticed.
    if (typed.saveDownload)
        options.saveDownload = *typed.saveDownload == "-" ? "" : *typed.saveDownload;
}

// Whichever way the program is called, at least one path is left after the counts here, as
// ReadFetch has already asked for exactly one. So back() and end() - 1 below are valid.
void ReadPaths(const Typed& typed, Options& options) {
    if (options.fetchNeeded && typed.paths.size() != 1) Refuse("expected OUTPUT after --fetch");
    if (!typed.fetch && !options.fetchNeeded) {
        if (typed.saveDownload || typed.apiBase) {
            Refuse("--save-download and --api-base need --fetch");
        }
        if (typed.paths.size() < 2) Refuse("expected INPUT and OUTPUT");
    }
    // Only "-" names a standard stream; an empty name is most likely an
    // unset variable in a script.
    if (std::any_of(typed.paths.begin(), typed.paths.end(),
                    [](const std::string& path) { return path.empty(); })) {
        Refuse("an empty file name; use - for standard input or output");
    }
    // The last path is OUTPUT and is left out of the count: "- prices.csv -" passes, "- -
    // prices.csv" does not.
    if (std::count(typed.paths.begin(), typed.paths.end() - 1, "-") > 1) {
        Refuse("standard input can be only one INPUT");
    }
    // The conversion reads "" as standard input or output.
    const auto stream = [](const std::string& path) { return path == "-" ? std::string() : path; };
    options.output = stream(typed.paths.back());
    for (std::size_t i = 0; i + 1 < typed.paths.size(); ++i) {
        options.inputs.push_back(stream(typed.paths[i]));
    }
}

}  // namespace

// The steps depend on their order. ReadBondsOptions sets options.plan and ReadTaxYear sets
// options.taxYear; ReadNeededFetch decides from those whether --fetch holds a period or OUTPUT;
// ReadPaths comes last because only then is the list of paths complete. The first problem met is
// the one reported.
Options ParseOptions(const std::vector<std::string>& args, bool canFetch) {
    Typed typed;
    Options options;
    // Help and version return before any combination is checked, so "--plan --help" shows the help
    // although --plan lacks its --bonds.
    if (const std::optional<Options::Action> action = ReadArguments(args, typed)) {
        options.action = *action;
        return options;
    }
    ReadFormat(typed, options);
    // As the window hands it over too.
    options.baseUnit = BaseUnitAsTyped(typed.baseUnit.value_or("100"));
    ReadBondsOptions(typed, options);
    ReadTaxYear(typed, options);
    ReadNeededFetch(typed, options);
    // ReadFetch is skipped in this case, so its checks of the build and of the address are made
    // here.
    if (options.fetchNeeded) {
        if (!canFetch) Refuse("--fetch is not available: this build cannot download");
        if (typed.apiBase && !IsWebAddress(*typed.apiBase)) {
            Refuse("--api-base needs an http:// or https:// address");
        }
        options.apiBase = typed.apiBase;
        typed.apiBase.reset();
        if (typed.saveDownload) Refuse("--save-download goes with --fetch PERIOD");
    }
    if (typed.fetch) ReadFetch(typed, canFetch, options);
    ReadPaths(typed, options);
    return options;
}

}  // namespace marrowick
