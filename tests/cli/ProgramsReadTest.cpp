// The programs that read the price lists, run on what marrowick-convert writes
// for them from the real June 2021 value file: each must read every price,
// with its symbol and date, as Quicken's list gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

using marrowick::test::ReadFile;
using marrowick::test::RunProgram;
using marrowick::test::WriteFile;

// One price as a program read it: date (YYYY-MM-DD), symbol, price.
using Price = std::tuple<std::string, std::string, std::string>;

// The price's digits without the zeros a program may leave off after the point.
std::string Decimal(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

// The matches of `line` in `text`, each as (date with '-', symbol, price).
std::vector<Price> PricesIn(const std::string& text, const std::regex& line) {
    std::vector<Price> prices;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), line);
         match != std::sregex_iterator(); ++match) {
        std::string date = (*match)[1];
        std::replace(date.begin(), date.end(), '/', '-');
        prices.emplace_back(date, (*match)[2], Decimal((*match)[3]));
    }
    std::sort(prices.begin(), prices.end());
    return prices;
}

class ProgramsRead : public marrowick::test::ScratchFolderTest {
  protected:
    ProgramsRead() : ScratchFolderTest("marrowick-programs-") {}

    // Skips the test where the program is missing: it cannot be started.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string program = Program();
        marrowick::test::StartedProgram probe =
            marrowick::test::StartProgram(program, {"--version"});
        if (!probe.Started()) {
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
        }
        probe.Wait();
    }
    // The program the test needs, by its name on PATH.
    virtual std::string Program() const = 0;

    // The real month converted for `format` into `name` in the test's folder.
    fs::path Convert(const std::string& format, const std::string& name) {
        const fs::path output = dir_ / name;
        const fs::path errors = dir_ / "convert.err";
        EXPECT_EQ(RunProgram(MARROWICK_CONVERT,
                             {"--format", format, MARROWICK_TEST_DATA_DIR "/sb202106.asc",
                              output.string()},
                             {.error = errors}),
                  0)
            << "--format " << format << ": " << ReadFile(errors);
        return output;
    }

    // The file `name` in the test's folder, as an argument.
    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    // What `program` prints on standard output when run with `arguments`;
    // its standard error goes to the test's log only when it fails.
    std::string Output(const std::string& program, const std::vector<std::string>& arguments,
                       int& exitCode) {
        const fs::path out = dir_ / "program.out";
        const fs::path err = dir_ / "program.err";
        exitCode = RunProgram(program, arguments, {.output = out, .error = err});
        const std::string errors = ReadFile(err);
        if (exitCode != 0) ADD_FAILURE() << program << ": " << errors.substr(0, 2000);
        return ReadFile(out) + (errors.empty() ? "" : "\n(standard error) " + errors);
    }

    // Every price of Quicken's list of the real month; `symbolPrefix` put
    // before each symbol, and zero prices left out when `withZeros` is false.
    std::vector<Price> Expected(const std::string& symbolPrefix, bool withZeros = true) {
        const std::regex quicken(
            R"(([0-9]{6}[A-Z]{1,2}), ([0-9]+\.[0-9]{6}), ([0-9]{2})/([0-9]{4})\r\n)");
        const std::string text = ReadFile(Convert("quicken", "prices.csv"));
        std::vector<Price> prices;
        for (auto match = std::sregex_iterator(text.begin(), text.end(), quicken);
             match != std::sregex_iterator(); ++match) {
            const std::string price = Decimal((*match)[2]);
            if (!withZeros && price == "0") continue;
            prices.emplace_back(std::string((*match)[4]) + "-" + std::string((*match)[3]) + "-01",
                                symbolPrefix + std::string((*match)[1]), price);
        }
        std::sort(prices.begin(), prices.end());
        if (withZeros) {
            EXPECT_EQ(prices.size(), 7920u);  // 1320 symbols, 6 months each
        }
        return prices;
    }

    // The symbols of Quicken's list, each once.
    std::set<std::string> Symbols() {
        std::set<std::string> symbols;
        for (const Price& price : Expected("")) symbols.insert(std::get<1>(price));
        return symbols;
    }
};

class Hledger : public ProgramsRead {
    std::string Program() const override { return "hledger"; }
};
class Ledger : public ProgramsRead {
    std::string Program() const override { return "ledger"; }
};
class Beancount : public ProgramsRead {
    std::string Program() const override { return "bean-check"; }
};

TEST_F(Hledger, ReadsEveryPriceOfItsList) {
    Convert("hledger", "prices.journal");
    int exitCode = 0;
    const std::string listed =
        Output("hledger", {"-f", File("prices.journal"), "prices"}, exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::regex line(R"re(P ([0-9-]{10}) "([0-9A-Z]+)" \$([0-9.]+)\n)re");
    EXPECT_EQ(PricesIn(listed, line), Expected(""));
    EXPECT_NE(listed.find("P 2021-06-01 \"199901EE\" $1.087600\n"), std::string::npos);
}

// Ledger lists the prices of the commodities that postings hold, as a
// user's journal holds the bonds. A zero price (a month of "NO PAY") is
// read and values the bond at nothing, but the price report leaves it out.
TEST_F(Ledger, ReadsEveryPriceOfItsListAsItsPriceDatabase) {
    Convert("ledger", "prices.db");
    std::string holdings = "2021/05/03 Savings bonds\n";
    for (const std::string& symbol : Symbols())
        holdings += "    Assets:Bonds  1 \"" + symbol + "\"\n";
    holdings += "    Equity:Opening balances\n";
    WriteFile(dir_ / "bonds.ledger", holdings);
    int exitCode = 0;
    const std::string listed =
        Output("ledger", {"-f", File("bonds.ledger"), "--price-db", File("prices.db"), "pricedb"},
               exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::regex line(R"re(P ([0-9/]{10}) 00:00:00 "([0-9A-Z]+)" \$([0-9.]+)\n)re");
    EXPECT_EQ(PricesIn(listed, line), Expected("", false));
    EXPECT_NE(listed.find("P 2021/06/01 00:00:00 \"199901EE\" $1.0876\n"), std::string::npos);
}

// A ledger that declares each bond's commodity, with the plugin that refuses
// any other, takes the list in without an error; its price report then
// lists every price under the declared name.
TEST_F(Beancount, ChecksItsListAndReadsEveryPrice) {
    Convert("beancount", "prices.beancount");
    std::string ledger =
        "option \"operating_currency\" \"USD\"\n"
        "plugin \"beancount.plugins.check_commodity\"\n"
        "2021-01-01 commodity USD\n";
    for (const std::string& symbol : Symbols()) ledger += "2021-01-01 commodity SB" + symbol + "\n";
    ledger += "include \"prices.beancount\"\n";
    WriteFile(dir_ / "bonds.beancount", ledger);
    int exitCode = 0;
    EXPECT_EQ(Output("bean-check", {File("bonds.beancount")}, exitCode), "");
    EXPECT_EQ(exitCode, 0);
    const std::string listed =
        Output("bean-report", {File("bonds.beancount"), "pricedb"}, exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::regex line(R"(([0-9-]{10}) price (SB[0-9A-Z]+) +([0-9.]+) USD\n)");
    EXPECT_EQ(PricesIn(listed, line), Expected("SB"));
}

}  // namespace
