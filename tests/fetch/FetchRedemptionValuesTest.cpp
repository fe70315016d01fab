// The download against the local API: pages followed and joined, the one
// retry, and the failure of every way an answer can go wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "LocalApiServer.h"
#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"

namespace {

using marrowick::FetchError;
using marrowick::FetchOptions;
using marrowick::testing::LocalApiServer;
using Fault = LocalApiServer::Fault;
using Json = nlohmann::ordered_json;

Json FixtureRecords() {
    std::ifstream in(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json", std::ios::binary);
    return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}))["data"];
}

// Short enough that a hanging server fails the test quickly.
FetchOptions FastOptions(const LocalApiServer& server) {
    FetchOptions options;
    options.apiBase = server.ApiBase();
    options.connectTimeout = std::chrono::milliseconds(2000);
    options.timeout = std::chrono::milliseconds(300);
    options.retryPause = std::chrono::milliseconds(0);
    return options;
}

// The message of the FetchError that `fetch` throws, or "" when it succeeds.
template <typename Fetch>
std::string FailureOf(Fetch fetch) {
    try {
        fetch();
    } catch (const FetchError& failure) {
        return failure.Message();
    }
    return "";
}

TEST(FetchRedemptionValues, FollowsThePagesAndJoinsThemIntoOneWholeAnswer) {
    const Json records = FixtureRecords();
    const std::size_t all = records.size();
    for (const std::size_t pageSize : {std::size_t{10000}, std::size_t{50}, std::size_t{7}}) {
        LocalApiServer server;
        server.SetMaxPageSize(pageSize);
        FetchOptions options = FastOptions(server);
        std::vector<std::uint64_t> progress;
        options.progress = [&](std::uint64_t received, std::uint64_t total) {
            EXPECT_EQ(total, all);
            progress.push_back(received);
        };
        const Json whole = Json::parse(marrowick::FetchRedemptionValues("2023-05", options));

        EXPECT_EQ(whole["data"], records) << pageSize;
        EXPECT_EQ(whole["meta"]["count"], all);
        EXPECT_EQ(whole["meta"]["total-count"], all);
        EXPECT_EQ(whole["meta"]["total-pages"], 1);
        EXPECT_TRUE(whole["links"]["next"].is_null());
        const std::size_t pages = (all + pageSize - 1) / pageSize;
        const std::vector<std::string> targets = server.Targets();
        ASSERT_EQ(targets.size(), pages) << pageSize;
        EXPECT_EQ(targets.back(),
                  "/services/api/fiscal_service/v2/accounting/od/sb_value"
                  "?filter=redemp_period:eq:2023-05&page%5Bsize%5D=10000"
                  "&page%5Bnumber%5D=" +
                      std::to_string(pages));
        ASSERT_EQ(progress.size(), pages);
        EXPECT_EQ(progress.front(), std::min(pageSize, all));
        EXPECT_EQ(progress.back(), all);
    }
}

TEST(FetchRedemptionValues, NamesMarrowickAndItsVersionAsTheUserAgent) {
    LocalApiServer server;
    marrowick::FetchRedemptionValues("2023-05", FastOptions(server));
    EXPECT_EQ(server.UserAgents().at(0), "marrowick/" MARROWICK_VERSION " (marrowick-convert)");
}

TEST(FetchRedemptionValues, RetriesOnceAfterAServerErrorOrATimeout) {
    for (const Fault fault : {Fault::ServerError, Fault::Hang}) {
        LocalApiServer server;
        server.SetFaults({fault});
        const Json whole =
            Json::parse(marrowick::FetchRedemptionValues("2023-05", FastOptions(server)));
        EXPECT_EQ(whole["data"].size(), server.RecordCount());
        EXPECT_EQ(server.Targets().size(), 2u);
    }
}

TEST(FetchRedemptionValues, LatestIsTheNewestPeriodTheApiNames) {
    LocalApiServer server;
    EXPECT_EQ(marrowick::LatestRedemptionPeriod(FastOptions(server)), "2023-05");
    EXPECT_EQ(server.Targets(), std::vector<std::string>{
                                    "/services/api/fiscal_service/v2/accounting/od/sb_value"
                                    "?fields=redemp_period&sort=-redemp_period&page%5Bsize%5D=1"});
}

// Each failure has its message; `requests` shows what was retried and what not.
TEST(FetchRedemptionValues, EachFailureSaysWhatWentWrong) {
    struct FailureCase {
        const char* name;
        std::vector<Fault> faults;
        std::size_t maxPageSize;
        int totalCountOffset;
        const char* period;
        std::string message;  // a prefix where the rest is curl's own wording
        std::size_t requests;
    };
    const FailureCase cases[] = {
        {"TwoServerErrors",
         {Fault::ServerError, Fault::ServerError},
         10000,
         0,
         "2023-05",
         "The server answered with HTTP status 500: Internal Server Error: Try again later.",
         2},
        {"NotFound",
         {Fault::NotFound},
         10000,
         0,
         "2023-05",
         std::string("The server answered with HTTP status 404: Not Found: ") +
             LocalApiServer::kNotFoundMessage,
         1},
        {"ServerErrorOnALaterPage",
         {Fault::None, Fault::ServerError, Fault::ServerError},
         50,
         0,
         "2023-05",
         "The server answered with HTTP status 500: Internal Server Error: Try again later.",
         3},
        {"CutOff", {Fault::CutOff}, 10000, 0, "2023-05", "The download was cut off: ", 1},
        {"HangsTwice",
         {Fault::Hang, Fault::Hang},
         10000,
         0,
         "2023-05",
         "The server did not answer in time: ",
         2},
        {"NotJson",
         {Fault::NotJson},
         10000,
         0,
         "2023-05",
         "The server's answer is not the Savings Bonds Value Files data set",
         1},
        {"EmptyPeriod",
         {},
         10000,
         0,
         "2031-05",
         "No savings bond values are published for 2031-05",
         1},
        {"MoreAnnouncedThanSent",
         {},
         50,
         6,
         "2023-05",
         "The download does not add up: the server announced 120 records and sent 114",
         4},
        {"MoreSentThanAnnounced",
         {},
         10000,
         -14,
         "2023-05",
         "The download does not add up: the server announced 100 records and sent 114",
         1},
        {"TotalChangesBetweenPages",
         {Fault::None, Fault::TotalChanges},
         50,
         0,
         "2023-05",
         "The download does not add up: the server announced 114 records on its first page and "
         "115 on page 2",
         2},
    };
    for (const FailureCase& c : cases) {
        LocalApiServer server;
        server.SetFaults(c.faults);
        server.SetMaxPageSize(c.maxPageSize);
        server.SetTotalCountOffset(c.totalCountOffset);
        const std::string message = FailureOf(
            [&] { return marrowick::FetchRedemptionValues(c.period, FastOptions(server)); });
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size())
                << c.name << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.name;
        }
        EXPECT_EQ(server.Targets().size(), c.requests) << c.name;
    }
}

TEST(FetchRedemptionValues, AServerThatIsNotThereCannotBeReached) {
    FetchOptions options;
    {
        LocalApiServer gone;
        options = FastOptions(gone);
    }
    const std::string message =
        FailureOf([&] { return marrowick::FetchRedemptionValues("2023-05", options); });
    EXPECT_TRUE(message.starts_with("Cannot reach the server: Failed to connect to 127.0.0.1"))
        << message;
}

TEST(IsRedemptionPeriod, TakesYearDashMonthOnly) {
    for (const char* period : {"2023-05", "1941-01", "2031-12"}) {
        EXPECT_TRUE(marrowick::IsRedemptionPeriod(period)) << period;
    }
    for (const char* text : {"", "2023-5", "2023-00", "2023-13", "202305", "2023/05", "23-05",
                             "2023-05-01", "latest", "2023-0a", " 2023-05"}) {
        EXPECT_FALSE(marrowick::IsRedemptionPeriod(text)) << text;
    }
}

}  // namespace
