// marrowick-convert --fetch run as a user runs it, against the local API: the
// price list of a download is that of the downloaded file, and a failed
// download leaves the output as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LocalApiServer.h"
#include "conversion/ConvertValueFile.h"
#include "support/CommandLine.h"

namespace {

namespace fs = std::filesystem;
using marrowick::testing::LocalApiServer;
using Fault = LocalApiServer::Fault;

constexpr const char* kFixture = MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json";

using marrowick::testing::ReadFile;

struct Result {
    int exitCode;
    std::string err;
};

class FetchCli : public marrowick::testing::ScratchFolderTest {
  protected:
    FetchCli() : ScratchFolderTest("marrowick-fetch-cli-") {}

    // Runs the converter with `arguments` and timeouts short enough for a
    // hanging server; standard error is not a terminal.
    Result Run(const std::vector<std::string>& arguments) {
        const fs::path errorFile = dir_ / "stderr";
        const int exitCode = marrowick::testing::RunProgram(
            MARROWICK_CONVERT, arguments,
            {{"MARROWICK_FETCH_TIMEOUT_MS", "300"}, {"MARROWICK_FETCH_RETRY_PAUSE_MS", "0"}},
            errorFile);
        return {exitCode, TextLines(ReadFile(errorFile))};
    }

    // `text` with its lines ended by "\n": Windows' C runtime ends the lines
    // of standard error with "\r\n", as Windows text files do.
    static std::string TextLines(std::string text) {
#ifdef _WIN32
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at))
            text.erase(at, 1);
#endif
        return text;
    }

    // The price list of a file, converted as marrowick-convert converts it.
    std::string Converted(const std::string& input, const std::string& baseUnit) {
        const fs::path path = dir_ / "expected.csv";
        marrowick::ConvertValueFile(input, path.string(), baseUnit);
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
        {"WrongTotal",
         {},
         1,
         "2023-05",
         "The download does not add up: the server announced 115 records and sent 114.\n"},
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
        std::ofstream(output, std::ios::binary) << "the old price list\r\n";
        const Result result = Run({"--api-base", server.ApiBase(), "--save-download",
                                   saved.string(), "--fetch", c.period, output.string()});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(result.err.starts_with(c.message) && result.err.ends_with(".\n"))
                << c.name << ": " << result.err;
        } else {
            EXPECT_EQ(result.err, c.message) << c.name;
        }
        EXPECT_EQ(ReadFile(output), "the old price list\r\n") << c.name;
        EXPECT_FALSE(fs::exists(saved)) << c.name;
    }
    // An output that does not exist is not created either.
    fs::remove(output);
    LocalApiServer server;
    server.SetFaults({Fault::NotFound});
    EXPECT_EQ(Run({"--api-base", server.ApiBase(), "--fetch", "2023-05", output.string()}).exitCode,
              1);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(FetchCli, AMalformedPeriodOrAddressIsAUsageError) {
    const fs::path output = dir_ / "prices.csv";
    std::ofstream(output, std::ios::binary) << "kept";
    const std::vector<std::vector<std::string>> cases = {
        {"--fetch", "2023-5", output.string()},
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
    };
    for (const std::vector<std::string>& arguments : cases) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments[1];
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos) << arguments[1];
        EXPECT_EQ(ReadFile(output), "kept") << arguments[1];
    }
}

}  // namespace
