// marrowick-convert --fetch run as a user runs it, against the local API: the
// price list of a download is that of the downloaded file, and a failed
// download leaves the output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/PriceListFormat.h"
#include "tests/fetch/LocalApiServer.h"
#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/ScratchFolder.h"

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
    for (const marrowick::PriceProgramName& program : marrowick::kPriceProgramNames) {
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
