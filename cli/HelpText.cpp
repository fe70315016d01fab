// What marrowick-convert says of itself.
#include "cli/HelpText.h"

#include "conversion/PriceListFormat.h"

namespace marrowick {
namespace {

// Supplies the program's usage lines and its full help as text, printing nothing itself. The usage
// is a constant handed out as it stands; the help is a constant with one marker in it, replaced on
// each call by a section on the price list formats. That section is built from two tables matched
// by program: kPricePrograms for the names and line layouts, kImportSteps for the import
// instructions. A change to a row's layout therefore shows in the help's sample lines without an
// edit here.
constexpr std::string_view kUsage =
    "Usage: marrowick-convert [--base-unit TEXT] [--format NAME [--namespace NS]]\n"
    "                         [--bonds FILE] [--no-pay HOW] INPUT... OUTPUT\n"
    "   or: marrowick-convert [--base-unit TEXT] [--format NAME [--namespace NS]]\n"
    "                         [--bonds FILE] [--no-pay HOW] [--save-download FILE]\n"
    "                         [--api-base URL] --fetch PERIOD OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --report [--format csv|html] [--as-of YYYY-MM]\n"
    "                         [--base-unit TEXT] [--no-pay HOW] INPUT... OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --tax-year YYYY [--format csv|html] INPUT... OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --plan [--as-of YYYY-MM] INPUT... OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --plan [--api-base URL] --fetch OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --tax-year YYYY [--api-base URL] --fetch OUTPUT\n"
    "   or: marrowick-convert --bonds FILE --report [--format csv|html] [--base-unit TEXT]\n"
    "                         [--no-pay HOW]\n"
    "                         [--save-download FILE] [--api-base URL]\n"
    "                         --fetch MONTH|latest OUTPUT\n";

// The @FORMATS@ line is a marker that HelpText replaces; it has no newline after it because the
// text put there ends with its own. Descriptions start after 20 characters, the indent FormatsHelp
// uses too. The prices under --base-unit are fixed text: 2719 cents / 25 = 108.76, which is then
// divided by 1, 100 or 1000. Options are spelled out both here and in kUsage, so a change to one
// has to be made in the other as well.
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
    "                    before), Next Accrual (the next month its value grows),\n"
    "                    Final Maturity, Note (NI not yet issued, NE not\n"
    "                    yet payable, P5 three months' interest penalty\n"
    "                    included, MA matured) and the Shares to enter in your\n"
    "                    program, then the totals. The month is --as-of, by\n"
    "                    default INPUT's newest, or the month fetched; with\n"
    "                    --fetch it downloads that month and the December\n"
    "                    before. Shares x price = value: enter the Shares as\n"
    "                    the number of shares of the bond's symbol in Quicken\n"
    "                    or GnuCash. Under the totals a row Stopped earning\n"
    "                    counts the bonds past final maturity. With --format\n"
    "                    html the report is one page to print or keep: money\n"
    "                    as $7,216.00, the notes explained, no script\n"
    "  --tax-year YYYY   with --bonds: write instead what the year means for each\n"
    "                    bond (cashed, final maturity, held), its values at the\n"
    "                    year's ends, Method 1 and Method 2 interest, what was\n"
    "                    reported before, the 1099-INT figure and whether it may\n"
    "                    count for the education exclusion; INPUT must hold the\n"
    "                    Decembers before and of the year (--fetch OUTPUT\n"
    "                    downloads the months it needs). A column Redeemed in\n"
    "                    the bonds file gives the month a bond was cashed. Facts\n"
    "                    from the values, not tax advice\n"
    "  --plan            with --bonds: write instead each held bond's Value, its\n"
    "                    value in 1, 3 and 6 months, its next milestone (payable,\n"
    "                    penalty ends, original maturity, final maturity) with\n"
    "                    its value and the gain by waiting for it, and its growth\n"
    "                    over the last 12 months: what the values say, not\n"
    "                    advice; a month past them stays empty\n"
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
    // The key that ties these steps to a row of kPricePrograms; the position in either table plays
    // no part.
    PriceProgram program;
    // Each line, the last included, must end in a newline. FormatsHelp cuts the text at newlines
    // and would never finish on a last line without one: find gives npos, npos + 1 wraps to 0, and
    // nothing is removed from the view.
    const char* lines;
};
// The lines carry no indentation of their own; FormatsHelp puts 22 spaces before each. The 56
// characters of hledger's first line thus end at column 78, which leaves little room for longer
// ones on an 80-column terminal. A program without an entry here still gets its name and sample
// line in the help, only no steps, and nothing reports the gap.
constexpr ImportSteps kImportSteps[] = {
    {PriceProgram::Quicken,
     "Quicken for Windows: File > File Import > Import\n"
     "Security Prices\n"},
    {PriceProgram::GnuCash,
     "GnuCash: File > Import > Import Prices from a CSV\n"
     "file; skip 1 leading line, date format y-m-d, and give\n"
     "each column the type its header names. GnuCash marks\n"
     "every line of a bond your book does not hold as an\n"
     "error and keeps Next disabled until you tick Skip\n"
     "Errors\n"},
    {PriceProgram::Hledger,
     "include OUTPUT in your journal (include prices.journal);\n"
     "put the line  commodity $1,000.00  in the journal too,\n"
     "or hledger shows every dollar amount with six decimals\n"},
    {PriceProgram::Ledger,
     "Ledger: ledger --price-db OUTPUT (or include it in the\n"
     "journal)\n"},
    {PriceProgram::Beancount,
     "include \"OUTPUT\" in your ledger; a commodity must\n"
     "begin with a capital letter, so the symbols begin\n"
     "with SB\n"},
    {PriceProgram::Moneydance,
     "Moneydance with the Security History Load extension:\n"
     "Extensions > Security History Load; the Date field\n"
     "reads in the date format of Moneydance's preferences,\n"
     "which must put the year first\n"},
};

// Every program of the table: its name, the lines of its list for the
// January 1999 EE bonds in June 2021, and how to import it.
std::string FormatsHelp() {
    // The width of the option column in kHelp, so that the program names line up with the
    // descriptions around them. Headers, sample lines and steps stand two spaces further in.
    const std::string indent(20, ' ');
    std::string help;
    // The help lists the programs in the order of this table.
    for (const PriceProgramRow& row : kPricePrograms) {
        // The label goes to whichever program stands first in kPricePrograms, so moving another
        // row to the front moves the label with it.
        help += indent + std::string(row.name) +
                (row.program == kPricePrograms.front().program ? " (the default)" : "") + "\n";
        // A row with an empty header adds nothing here, rather than a line of bare spaces.
        if (!row.header.empty()) help += indent + "  " + std::string(row.header) + "\n";
        // Fills a piece of the row's layout with June 2021, the month of the example in kHelp, and
        // with the default namespace, so that the sample does not depend on the options of the
        // run.
        const auto expand = [&](std::string_view text) {
            return ExpandLineText(text, "2021", "06", PriceListFormat::kDefaultNamespace);
        };
        // Only the three pieces around the symbol and the price come from the row. The symbol and
        // price are literals that repeat kHelp's example with base unit 100: 2719 / 25 / 100 =
        // 1.087600. They are not calculated, so a new example has to be changed in both places. A
        // prefix to the symbol shows here only if it is part of the row's beforeSymbol.
        help += indent + "  " + expand(row.beforeSymbol) + "199901EE" + expand(row.beforePrice) +
                "1.087600" + expand(row.afterPrice) + "\n";
        // A plain search through the few entries. It does not stop at a match, so two entries for
        // one program would both be printed, in table order.
        for (const ImportSteps& steps : kImportSteps) {
            if (steps.program != row.program) continue;
            // The view shrinks from the front by one line a pass and the loop ends when it is
            // empty; the table's own text is not touched.
            for (std::string_view lines = steps.lines; !lines.empty();) {
                // For "Security Prices" and its newline, end is 15: the 15 characters before the
                // newline are copied, then 16 are removed, which leaves the view empty.
                const std::size_t end = lines.find('\n');
                // The newline is left out of the copied part and added again after it, so each
                // line of steps gets its own indent.
                help += indent + "  " + std::string(lines.substr(0, end)) + "\n";
                // The 1 takes the newline away too; without it the next pass would find that
                // newline at position 0 and make no progress.
                lines.remove_prefix(end + 1);
            }
        }
    }
    // The text ends with a newline whichever row came last, so the help's next line starts at the
    // margin once this is put in place of the marker.
    return help;
}

}  // namespace

// A view of a constant, so it stays valid for the whole run and the caller has nothing to keep
// alive.
std::string_view UsageText() { return kUsage; }

// Assembles the text anew on each call and returns it as a string the caller owns, unlike
// UsageText.
std::string HelpText() {
    // A copy, because the constant itself cannot be edited.
    std::string help(kHelp);
    // The position is used unchecked, so kHelp must contain the marker: without it find gives npos
    // and replace throws std::out_of_range. Only the first occurrence is replaced; a second would
    // be shown to the user as it stands.
    const std::size_t at = help.find("@FORMATS@");
    // 9 is the length of the marker, so renaming the marker means changing this number, the search
    // above and kHelp together. A smaller number would leave the marker's end in the help, and a
    // larger one would cut into the line after it.
    help.replace(at, 9, FormatsHelp());
    return help;
}

}  // namespace marrowick
