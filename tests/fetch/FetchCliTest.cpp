// marrowick-convert --fetch run as a user runs it, against the local API: the
// price list of a download is that of the downloaded file, and a failed
// download leaves the output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/PriceListFormat.h"
#include "tests/server/LocalApiServer.h"
#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/ScratchFolder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using marrowick::test::LocalApiServer;
using Fault = LocalApiServer::Fault;

constexpr const char* kFixture = MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json";

using marrowick::test::ReadFile;
using marrowick::test::RunProgram;
using marrowick::test::TextLines;
using marrowick::test::WriteFile;

struct Result {
    int exitCode;
    std::string err;
};

class FetchCli : public marrowick::test::ScratchFolderTest {
  protected:
    FetchCli() : ScratchFolderTest("marrowick-fetch-cli-") {}

    // Runs the converter's test build with `arguments` and timeouts short
    // enough for a hanging server; standard error is not a terminal.
    Result Run(const std::vector<std::string>& arguments, const char* timeout = "5000") {
        const fs::path errorFile = dir_ / "stderr";
        const int exitCode = RunProgram(MARROWICK_CONVERT_TESTING, arguments,
                                        {.error = errorFile,
                                         .environment = {{"MARROWICK_TEST_TIMEOUT_MS", timeout},
                                                         {"MARROWICK_TEST_RETRY_PAUSE_MS", "0"}}});
        return {exitCode, TextLines(ReadFile(errorFile))};
    }

    // The price list of a file, converted as marrowick-convert converts it.
    std::string Converted(const std::string& input, const std::string& baseUnit,
                          const marrowick::PriceListFormat& format = {}) {
        const fs::path path = dir_ / "expected.csv";
        marrowick::ConvertValueFile(input, path.string(), baseUnit, marrowick::HostFileSystem(),
                                    marrowick::MessageEncoding::SystemCodePage, format);
        return ReadFile(path);
    }
};

TEST_F(FetchCli, ThePriceListOfTheDownloadIsThatOfTheDownloadedFile) {
    const std::string output = (dir_ / "prices.csv").string();
    const std::string saved = (dir_ / "values.json").string();
    for (const std::size_t pageSize : {std::size_t{10000}, std::size_t{25}}) {
        LocalApiServer server;
        server.SetMaxPageSize(pageSize);
        const Result result = Run({"--base-unit", "1000", "--api-base", server.ApiBase(),
                                   "--save-download", saved, "--fetch", "2023-05", output});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");  // no progress line where standard error is no terminal
        const std::string expected = Converted(kFixture, "1000");
        EXPECT_EQ(ReadFile(output), expected) << pageSize;
        // The saved answer converts later to the very same bytes.
        EXPECT_EQ(Converted(saved, "1000"), expected) << pageSize;
    }
}

// A download is written in the format asked for, GnuCash's namespace
// included, as the conversion of the same records from a file does.
TEST_F(FetchCli, TheDownloadIsWrittenInTheFormatAsked) {
    const fs::path output = dir_ / "prices";
    for (const marrowick::PriceProgramRow& program : marrowick::kPricePrograms) {
        marrowick::PriceListFormat format;
        format.program = program.program;
        std::vector<std::string> arguments = {"--format", std::string(program.name)};
        if (program.program == marrowick::PriceProgram::GnuCash) {
            format.gnuCashNamespace = "Treasury bonds";
            arguments.insert(arguments.end(), {"--namespace", "Treasury bonds"});
        }
        LocalApiServer server;
        arguments.insert(arguments.end(),
                         {"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()});
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << program.name << ": " << result.err;
        EXPECT_EQ(ReadFile(output), Converted(kFixture, "100", format)) << program.name;
    }
}

// A history in one run: months oldest first, each in the data set's order,
// exactly the bytes of converting the saved download and of converting the
// same records from a file.
// The tax year downloads the months it needs: its file is the one written
// from the same history saved as a file.
TEST_F(FetchCli, TheTaxYearDownloadsTheMonthsItNeeds) {
    constexpr std::size_t kMonths = 18;  // 2021-12 to 2023-05
    const nlohmann::ordered_json history = marrowick::test::HistoryRecords(
        nlohmann::ordered_json::parse(ReadFile(kFixture))["data"], "2023-05", kMonths);
    const fs::path values = dir_ / "history.json";
    WriteFile(values, nlohmann::ordered_json{{"data", history}}.dump());
    const fs::path bonds = dir_ / "bonds.csv";
    WriteFile(bonds,
              "Series,Denomination,Issue Date,Serial Number,Redeemed\n"
              "EE,100,01/1999,C1,06/2022\nI,1000,05/2001,Q2,\nEE,50,03/1992,L3,\n");
    const fs::path fromFile = dir_ / "from-file.csv";
    ASSERT_EQ(
        Run({"--bonds", bonds.string(), "--tax-year", "2022", values.string(), fromFile.string()})
            .exitCode,
        0);
    LocalApiServer server;
    server.SetMonths(kMonths);
    const fs::path fetched = dir_ / "fetched.csv";
    const Result result = Run({"--bonds", bonds.string(), "--tax-year", "2022", "--api-base",
                               server.ApiBase(), "--fetch", fetched.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(fetched), ReadFile(fromFile));
    // The newest month, then 12/2021, 03/2022 (the EE bond of 03/1992
    // reaches final maturity), 06/2022 (the EE bond cashed) and 12/2022:
    // each month with the December before it, as a valuation asks.
    std::size_t monthRequests = 0;
    for (const std::string& target : server.Targets()) {
        if (target.find("redemp_period:eq:") != std::string::npos) ++monthRequests;
    }
    EXPECT_EQ(monthRequests, 10u);
    // A year not ended: the newest month published stands for its December.
    const Result open = Run({"--bonds", bonds.string(), "--tax-year", "2023", "--api-base",
                             server.ApiBase(), "--fetch", fetched.string()});
    ASSERT_EQ(open.exitCode, 0) << open.err;
    EXPECT_NE(open.err.find("The server publishes no values of 12/2023 yet; the tax year takes "
                            "those of 05/2023, the newest, in their place"),
              std::string::npos)
        << open.err;
    // A year whose months the server does not publish says which.
    const Result missing = Run({"--bonds", bonds.string(), "--tax-year", "2019", "--api-base",
                                server.ApiBase(), "--fetch", fetched.string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("2018-12"), std::string::npos) << missing.err;
}

// The plan downloads the newest month and the twelve before it: its file is
// the one written from the same history saved as a file.
TEST_F(FetchCli, ThePlanDownloadsTheYearBeforeTheNewestMonth) {
    constexpr std::size_t kMonths = 18;  // 2021-12 to 2023-05
    const nlohmann::ordered_json history = marrowick::test::HistoryRecords(
        nlohmann::ordered_json::parse(ReadFile(kFixture))["data"], "2023-05", kMonths);
    const fs::path values = dir_ / "history.json";
    WriteFile(values, nlohmann::ordered_json{{"data", history}}.dump());
    const fs::path bonds = dir_ / "bonds.csv";
    WriteFile(bonds,
              "Series,Denomination,Issue Date\nI,1000,05/2001\nEE,50,03/2005\nI,100,11/2022\n");
    const fs::path fromFile = dir_ / "from-file.csv";
    ASSERT_EQ(
        Run({"--bonds", bonds.string(), "--plan", values.string(), fromFile.string()}).exitCode, 0);
    LocalApiServer server;
    server.SetMonths(kMonths);
    const fs::path fetched = dir_ / "fetched.csv";
    const Result result = Run({"--bonds", bonds.string(), "--plan", "--api-base", server.ApiBase(),
                               "--fetch", fetched.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(fetched), ReadFile(fromFile));
    EXPECT_NE(ReadFile(fetched).find(",05/2023\r\n"), std::string::npos);
    std::size_t ranges = 0;
    for (const std::string& target : server.Targets()) {
        if (target.find("redemp_period:gte:2022-05,redemp_period:lte:2023-05") !=
            std::string::npos) {
            ++ranges;
        }
    }
    EXPECT_GE(ranges, 1u);
}

TEST_F(FetchCli, AHistoryIsThePriceListOfItsSavedDownload) {
    constexpr std::size_t kMonths = 60;  // 2018-06 to 2023-05
    const nlohmann::ordered_json history = marrowick::test::HistoryRecords(
        nlohmann::ordered_json::parse(ReadFile(kFixture))["data"], "2023-05", kMonths);
    struct Case {
        const char* period;
        std::string first;
        std::string last;
    };
    const Case cases[] = {
        {"2019-01..latest", "2019-01", "2023-05"},
        {"2020-01..2020-12", "2020-01", "2020-12"},
        {"all", "2018-06", "2023-05"},
        {"latest", "2023-05", "2023-05"},
    };
    const fs::path output = dir_ / "prices.csv";
    const fs::path saved = dir_ / "values.json";
    for (const Case& c : cases) {
        LocalApiServer server;
        server.SetMonths(kMonths);
        server.SetMaxPageSize(1000);
        const Result result = Run({"--api-base", server.ApiBase(), "--save-download",
                                   saved.string(), "--fetch", c.period, output.string()});
        ASSERT_EQ(result.exitCode, 0) << c.period << ": " << result.err;
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const auto& record : history) {
            const std::string period = record["redemp_period"].get<std::string>();
            if (period >= c.first && period <= c.last) records.push_back(record);
        }
        const fs::path expected = dir_ / "expected.json";
        WriteFile(expected, nlohmann::ordered_json{{"data", records}}.dump());
        const std::string prices = ReadFile(output);
        EXPECT_TRUE(prices == Converted(expected.string(), "100")) << c.period;
        EXPECT_TRUE(prices == Converted(saved.string(), "100")) << c.period;
        // Oldest first: the first line is of the first month, the last of the last.
        const std::string firstDate = c.first.substr(5, 2) + "/" + c.first.substr(0, 4);
        const std::string lastDate = c.last.substr(5, 2) + "/" + c.last.substr(0, 4);
        EXPECT_EQ(prices.substr(prices.find("\r\n") - 7, 7), firstDate) << c.period;
        EXPECT_EQ(prices.substr(prices.size() - 9, 7), lastDate) << c.period;
    }
}

// A run that converts a file has no use for the network: the converter
// names no network library, and loads its download part only for --fetch.
#ifndef _WIN32
// A part of another version beside the program is refused by name, never
// called: the program and its part are installed together.
TEST_F(FetchCli, APartOfAnotherVersionIsRefused) {
    const fs::path folder = dir_ / "bin";
    fs::create_directories(folder);
    fs::copy_file(MARROWICK_CONVERT, folder / "marrowick-convert");
    fs::copy_file(MARROWICK_OTHER_VERSION_PART, folder / MARROWICK_PART_NAME);
    const fs::path err = dir_ / "stderr";
    const int exitCode = marrowick::test::RunProgram(
        (folder / "marrowick-convert").string(),
        {"--fetch", "latest", "--api-base", "http://127.0.0.1:1", (dir_ / "out.csv").string()},
        {.error = err});
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(ReadFile(err), "Marrowick cannot download: its download part " +
                                 (folder / MARROWICK_PART_NAME).string() +
                                 " belongs to another version of Marrowick.\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
}
#endif

TEST_F(FetchCli, AFileConversionLoadsNoNetworkLibrary) {
    EXPECT_EQ(ReadFile(MARROWICK_CONVERT).find("libcurl"), std::string::npos);
#ifdef __linux__
    const fs::path output = dir_ / "prices.csv";
    const fs::path trace = dir_ / "trace";
    ASSERT_EQ(RunProgram(MARROWICK_CONVERT, {kFixture, output.string()},
                         {.error = trace, .environment = {{"LD_DEBUG", "files"}}}),
              0);
    EXPECT_EQ(ReadFile(trace).find("libcurl"), std::string::npos);
    EXPECT_EQ(ReadFile(trace).find("marrowick-fetch"), std::string::npos);
    LocalApiServer server;
    ASSERT_EQ(RunProgram(MARROWICK_CONVERT,
                         {"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()},
                         {.error = trace, .environment = {{"LD_DEBUG", "files"}}}),
              0);
    EXPECT_NE(ReadFile(trace).find("marrowick-fetch"), std::string::npos);
    EXPECT_NE(ReadFile(trace).find("libcurl"), std::string::npos);
#endif
}

// Without its download part the converter still converts files, and a
// download says what is missing.
TEST_F(FetchCli, WithoutItsDownloadPartTheConverterSaysSo) {
    const fs::path program = dir_ / fs::path(MARROWICK_CONVERT_TESTING).filename();
    fs::copy_file(MARROWICK_CONVERT_TESTING, program);
    const fs::path output = dir_ / "prices.csv";
    LocalApiServer server;
    const Result download = [&] {
        const fs::path errorFile = dir_ / "stderr";
        const int exitCode =
            RunProgram(program.string(),
                       {"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()},
                       {.error = errorFile});
        return Result{exitCode, TextLines(ReadFile(errorFile))};
    }();
    EXPECT_EQ(download.exitCode, 1);
    EXPECT_TRUE(
        download.err.starts_with("Marrowick cannot download: its download part marrowick-fetch"))
        << download.err;
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(RunProgram(program.string(), {kFixture, output.string()}, {.error = dir_ / "stderr"}),
              0);
    EXPECT_EQ(ReadFile(output), Converted(kFixture, "100"));
}

TEST_F(FetchCli, LatestNamesThePeriodItFetches) {
    LocalApiServer server;
    const std::string output = (dir_ / "prices.csv").string();
    const Result result = Run({"--api-base=" + server.ApiBase(), "--fetch=latest", output});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "Fetching 2023-05 \xE2\x80\xA6\n");
    EXPECT_EQ(ReadFile(output), Converted(kFixture, "100"));
}

TEST_F(FetchCli, AFailedDownloadLeavesTheOutputAndSavesNothing) {
    struct FailureCase {
        const char* name;
        std::vector<Fault> faults;
        int totalCountOffset;
        const char* period;
        std::string message;  // a prefix where the rest is curl's own wording
        std::string baseUnit = "100";
    };
    const FailureCase cases[] = {
        {"TwoServerErrors",
         {Fault::ServerError, Fault::ServerError},
         0,
         "2023-05",
         "The server answered with HTTP status 500: Internal Server Error: Try again later.\n"},
        {"NotFound",
         {Fault::NotFound},
         0,
         "2023-05",
         std::string("The server answered with HTTP status 404: Not Found: ") +
             LocalApiServer::kNotFoundMessage + "\n"},
        {"CutOff", {Fault::CutOff}, 0, "2023-05", "The download was cut off: "},
        {"Hangs", {Fault::Hang, Fault::Hang}, 0, "2023-05", "The server did not answer in time: "},
        {"NotJson",
         {Fault::NotJson},
         0,
         "2023-05",
         "The server's answer is not the Savings Bonds Value Files data set.\n"},
        {"EmptyPeriod", {}, 0, "2031-05", "No savings bond values are published for 2031-05.\n"},
        {"EmptyRange",
         {},
         0,
         "2031-01..2031-06",
         "No savings bond values are published from 2031-01 to 2031-06; the newest month "
         "published is 2023-05.\n"},
        {"WrongTotal",
         {},
         1,
         "2023-05",
         "The download does not add up: the server announced 115 records and sent 114.\n"},
        // A base unit that cannot price is refused before the first request.
        {"BadBaseUnit", {}, 0, "all", "'abc' is not a valid integer value.\n", "abc"},
        {"ZeroBaseUnit", {}, 0, "all", "Floating point division by zero.\n", "0"},
        // Text from the server shows its control characters written out.
        {"BadRecord",
         {Fault::HostileRecord},
         0,
         "2023-05",
         "'\\x1b[2J\\x07\\x00x' is not a valid issue_jan_amt in record 3.\n"},
        {"AnotherMonth",
         {Fault::OtherMonth},
         0,
         "2023-05",
         "The server sent values for 2021-01, which were not asked for.\n"},
        {"LatestFails",
         {Fault::ServerError, Fault::ServerError},
         0,
         "latest",
         "The server answered with HTTP status 500: Internal Server Error: Try again later.\n"},
    };
    const fs::path output = dir_ / "prices.csv";
    const fs::path saved = dir_ / "values.json";
    for (const FailureCase& c : cases) {
        LocalApiServer server;
        server.SetFaults(c.faults);
        server.SetTotalCountOffset(c.totalCountOffset);
        WriteFile(output, "the old price list\r\n");
        // A hanging server need not be waited for long.
        const bool hangs = std::string_view(c.name) == "Hangs";
        const Result result =
            Run({"--base-unit", c.baseUnit, "--api-base", server.ApiBase(), "--save-download",
                 saved.string(), "--fetch", c.period, output.string()},
                hangs ? "500" : "5000");
        EXPECT_EQ(result.exitCode, 1) << c.name;
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(result.err.starts_with(c.message) && result.err.ends_with(".\n"))
                << c.name << ": " << result.err;
        } else {
            EXPECT_EQ(result.err, c.message) << c.name;
        }
        EXPECT_EQ(ReadFile(output), "the old price list\r\n") << c.name;
        EXPECT_FALSE(fs::exists(saved)) << c.name;
        // Nothing written beside them is left behind.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"prices.csv", "stderr"})) << c.name;
        if (std::string_view(c.name).ends_with("BaseUnit")) {
            EXPECT_TRUE(server.Targets().empty()) << c.name;
        }
    }
    // An output that does not exist is not created either.
    fs::remove(output);
    LocalApiServer server;
    server.SetFaults({Fault::NotFound});
    EXPECT_EQ(Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()}).exitCode,
              1);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(FetchCli, AServersErrorCannotDriveTheTerminal) {
    LocalApiServer server;
    server.SetFaults({Fault::HostileError});
    const fs::path output = dir_ / "prices.csv";
    const Result result =
        Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.err.starts_with("The server answered with HTTP status 404: Not Found: "
                               "\\x1b]0;pwned\\x07\\x1b[2Jxxx"))
        << result.err.substr(0, 100);
    EXPECT_EQ(result.err.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_LT(result.err.size(), 500u);
}

// The saved download is checked before anything is downloaded: another name
// for the output, or a place it cannot be written to, is refused at once and
// the output keeps its content.
TEST_F(FetchCli, TheSavedDownloadMustBeAnotherFileThatCanBeWritten) {
    const fs::path output = dir_ / "prices.csv";
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    struct Case {
        const char* name;
        fs::path saved;
        std::string message;
    };
    std::vector<Case> cases = {
        {"TheOutputItself", output, "I/O error 32.\n"},
        {"TheOutputByAnotherName", dir_ / "." / "prices.csv", "I/O error 32.\n"},
        {"InAMissingFolder", dir_ / "missing" / "values.json",
         "The download cannot be saved as '" + (dir_ / "missing" / "values.json").string() +
             "': Invalid filename.\n"},
        {"AFolder", folder,
         "The download cannot be saved as '" + folder.string() + "': File access denied.\n"},
    };
#ifndef _WIN32
    fs::create_symlink(output, dir_ / "link.csv");
    cases.push_back({"ALinkToTheOutput", dir_ / "link.csv", "I/O error 32.\n"});
#endif
    for (const Case& c : cases) {
        LocalApiServer server;
        WriteFile(output, "the old price list\r\n");
        const Result result = Run({"--api-base", server.ApiBase(), "--save-download",
                                   c.saved.string(), "--fetch", "2023-05", output.string()});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, c.message) << c.name;
        EXPECT_TRUE(server.Targets().empty()) << c.name;
        EXPECT_EQ(ReadFile(output), "the old price list\r\n") << c.name;
    }
}

// The price list's own file is checked before anything is downloaded too:
// one that cannot be written is said at once and no request is made.
TEST_F(FetchCli, AnOutputThatCannotBeWrittenIsSaidBeforeTheFirstRequest) {
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    const std::pair<fs::path, std::string> cases[] = {
        {dir_ / "missing" / "prices.csv", "Invalid filename.\n"},
        {folder, "File access denied.\n"},
    };
    for (const auto& [output, message] : cases) {
        LocalApiServer server;
        const Result result =
            Run({"--api-base", server.ApiBase(), "--fetch", "all", output.string()});
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_EQ(result.err, message) << output;
        EXPECT_TRUE(server.Targets().empty()) << output;
    }
}

// A price list is written beside its file and put in its place: the file
// keeps its permissions and a link to it stays a link; a device is written
// where it is, never replaced.
TEST_F(FetchCli, APriceListTakesThePlaceOfItsFileWhole) {
    LocalApiServer server;
    const fs::path target = dir_ / "prices.csv";
    WriteFile(target, "the old price list\r\n");
    const std::string expected = Converted(kFixture, "100");
#ifndef _WIN32
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir_ / "link.csv";
    fs::create_symlink(target, link);
    const Result viaLink =
        Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", link.string()});
    EXPECT_EQ(viaLink.exitCode, 0) << viaLink.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Result device = Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", "/dev/null"});
    EXPECT_EQ(device.exitCode, 0) << device.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#else
    const Result result =
        Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", target.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(target), expected);
#endif
    // Nothing is left beside it.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prices.csv" || name == "link.csv" || name == "expected.csv" ||
                    name == "stderr")
            << name;
    }
}

// A range is named as it starts, its first page can take long; months the
// server does not publish are named in a warning, and the rest is written.
TEST_F(FetchCli, ARangeIsNamedAtItsStartAndMonthsLeftOutAreWarnedOf) {
    LocalApiServer server;
    server.SetMonths(3);
    const fs::path output = dir_ / "prices.csv";
    const Result result =
        Run({"--api-base", server.ApiBase(), "--fetch", "2023-04..2023-08", output.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err,
              "Fetching 2023-04 to 2023-05 \xE2\x80\xA6\n"
              "marrowick-convert: warning: The server publishes no values after 2023-05 yet; "
              "the price list leaves out 2023-06 to 2023-08\n");
    EXPECT_EQ(ReadFile(output).size(), 2 * Converted(kFixture, "100").size());
}

#ifndef _WIN32
// On a terminal the progress line ends with what was written; Ctrl-C ends a
// download with the progress line kept and a line end after it, every file
// as it was, and the exit status of an interrupted program.
TEST_F(FetchCli, OnATerminalTheProgressLineEndsWithWhatWasWrittenOrWithCtrlC) {
    const auto terminal = [] {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        return master;
    };
    // What the program wrote to the terminal, line ends as it wrote them.
    const auto shown = [](int master) {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        std::string text;
        char piece[4096];
        for (ssize_t n; (n = ::read(master, piece, sizeof piece)) > 0;) {
            text.append(piece, static_cast<std::size_t>(n));
        }
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        return text;
    };
    const fs::path output = dir_ / "prices.csv";
    {
        LocalApiServer server;
        server.SetMonths(3);
        server.SetMaxPageSize(200);
        const int master = terminal();
        const int exitCode =
            RunProgram(MARROWICK_CONVERT_TESTING,
                       {"--api-base", server.ApiBase(), "--fetch", "all", output.string()},
                       {.error = std::string(::ptsname(master))});
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(shown(master),
                  "Fetching every month to 2023-05 \xE2\x80\xA6\n"
                  "\rFetching every month to 2023-05: 200 of 342 records"
                  "\rFetching every month to 2023-05: 342 of 342 records"
                  "\rFetching every month to 2023-05: 342 of 342 records; wrote 2023-03 to "
                  "2023-05, 4,104 prices\n");
        ::close(master);
    }
    {
        LocalApiServer server;
        server.SetMonths(3);
        server.SetMaxPageSize(200);
        // The newest month, page 1, then page 2 that does not come.
        server.SetFaults({Fault::None, Fault::None, Fault::Slow});
        server.SetPause(std::chrono::seconds(20));
        WriteFile(output, "the old price list\r\n");
        const int master = terminal();
        marrowick::test::StartedProgram program = marrowick::test::StartProgram(
            MARROWICK_CONVERT_TESTING,
            {"--api-base", server.ApiBase(), "--fetch", "all", output.string()},
            {.error = std::string(::ptsname(master)),
             .environment = {{"MARROWICK_TEST_TIMEOUT_MS", "30000"}}});
        while (server.Targets().size() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(static_cast<pid_t>(program.Id()), SIGINT);
        EXPECT_EQ(program.Wait(), 130);
        EXPECT_EQ(shown(master),
                  "Fetching every month to 2023-05 \xE2\x80\xA6\n"
                  "\rFetching every month to 2023-05: 200 of 342 records\n");
        EXPECT_EQ(ReadFile(output), "the old price list\r\n");
        ::close(master);
    }
}
#endif

// A report from a download asks for the month and the December before it,
// and is the report of those two months from a file; a held-only list of a
// range is the full list's lines of the held symbols.
TEST_F(FetchCli, BondsFromADownload) {
    LocalApiServer server;
    server.SetMonths(8);  // 2022-10 to 2023-05
    const fs::path report = dir_ / "report.csv";
    const fs::path saved = dir_ / "values.json";
    const Result fetched =
        Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--api-base", server.ApiBase(),
             "--save-download", saved.string(), "--fetch", "latest", report.string()});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_EQ(fetched.err, "Fetching 2023-05 \xE2\x80\xA6\n");  // the December is there
    const std::vector<std::string> targets = server.Targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_NE(targets[1].find("redemp_period:eq:2023-05"), std::string::npos);
    EXPECT_NE(targets[2].find("redemp_period:eq:2022-12"), std::string::npos);
    const fs::path fromFile = dir_ / "from-file.csv";
    EXPECT_EQ(RunProgram(MARROWICK_CONVERT_TESTING,
                         {"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--as-of", "2023-05",
                          saved.string(), fromFile.string()}),
              0);
    const std::string text = ReadFile(report);
    EXPECT_EQ(text, ReadFile(fromFile));
    EXPECT_TRUE(text.find("Total,,,,,") != std::string::npos &&
                !text.ends_with(",,,,\r\n"))  // the year's interest totalled
        << text;

    const fs::path held = dir_ / "held.csv";
    const fs::path full = dir_ / "full.csv";
    const Result list = Run({"--bonds", MARROWICK_EXAMPLE_BONDS, "--api-base", server.ApiBase(),
                             "--fetch", "2023-01..latest", held.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    ASSERT_EQ(
        Run({"--api-base", server.ApiBase(), "--fetch", "2023-01..latest", full.string()}).exitCode,
        0);
    std::string expected;
    const std::string all = ReadFile(full);
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find("\r\n", start) + 2;
        const std::string line = all.substr(start, end - start);
        start = end;
        for (const char* symbol : {"199901EE,", "199901I,", "198006E,", "195105E,", "196803S,",
                                   "199008EE,", "202103EE,", "202005I,", "202110EE,"}) {
            if (line.starts_with(symbol)) expected += line;
        }
    }
    EXPECT_EQ(ReadFile(held), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 5 * 9);
}

// The address is taken apart as an address: its scheme in any case, a
// mirror's own query kept, a fragment left out of the request.
TEST_F(FetchCli, AnApiAddressIsReadAsAnAddress) {
    LocalApiServer server;
    std::string base = server.ApiBase();
    base.replace(0, 4, "HTTP");
    const fs::path output = dir_ / "prices.csv";
    const Result result =
        Run({"--api-base", base + "?key=a1#top", "--fetch", "2023-05", output.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(output), Converted(kFixture, "100"));
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_TRUE(server.Targets()[0].starts_with(
        "/services/api/fiscal_service/v2/accounting/od/sb_value?key=a1&filter="))
        << server.Targets()[0];
}

TEST_F(FetchCli, AMalformedPeriodOrAddressIsAUsageError) {
    const fs::path output = dir_ / "prices.csv";
    WriteFile(output, "kept");
    const std::vector<std::vector<std::string>> cases = {
        {"--fetch", "2023-5", output.string()},
        {"--fetch", "2021-01..2020-12", output.string()},
        {"--fetch", "2020-01..2020-13", output.string()},
        {"--fetch", "latest..2021-01", output.string()},
        {"--fetch", "2023-13", output.string()},
        {"--fetch", "May 2023", output.string()},
        {"--fetch", "", output.string()},
        {"--fetch", "2023-05"},
        {"--fetch", "2023-05", kFixture, output.string()},
        {"--api-base", "ftp://127.0.0.1/", "--fetch", "2023-05", output.string()},
        {"--save-download", "", "--fetch", "2023-05", output.string()},
        {"--save-download", "-", "--fetch", "2023-05", "-"},
        {"--api-base", "http://127.0.0.1/", kFixture, output.string()},
        {"--save-download", "x.json", kFixture, output.string()},
        {"--format", "gnu", "--fetch", "2023-05", output.string()},
        {"--namespace", "BONDS", "--fetch", "2023-05", output.string()},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments[1];
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos) << arguments[1];
        EXPECT_EQ(ReadFile(output), "kept") << arguments[1];
    }
    // The reason comes first.
    EXPECT_TRUE(Run({"--fetch", "2021-01..2020-12", output.string()})
                    .err.starts_with("marrowick-convert: the range '2021-01..2020-12' ends before "
                                     "it begins\n"));
}

}  // namespace
