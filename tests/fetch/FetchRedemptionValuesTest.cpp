// The download against the local API: pages followed, checked and put in
// order, the one retry, the bounds of a whole download, and the failure of
// every way an answer can go wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "LocalApiServer.h"
#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"

namespace {

using marrowick::FetchError;
using marrowick::FetchOptions;
using marrowick::HttpSession;
using marrowick::testing::LocalApiServer;
using Fault = LocalApiServer::Fault;
using Json = nlohmann::ordered_json;

constexpr const char* kEndpoint = "/services/api/fiscal_service/v2/accounting/od/sb_value";

Json FixtureRecords() {
    std::ifstream in(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json", std::ios::binary);
    return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}))["data"];
}

// Long enough for a loaded machine (or Wine) to answer, short enough that a
// hanging server fails the test quickly.
FetchOptions FastOptions(const LocalApiServer& server) {
    FetchOptions options;
    options.apiBase = server.ApiBase();
    options.connectTimeout = std::chrono::milliseconds(2000);
    options.timeout = std::chrono::milliseconds(1500);
    options.retryPause = std::chrono::milliseconds(0);
    return options;
}

// The records of a download as the JSON document it is saved as.
Json Document(const marrowick::FetchedValues& values) {
    const std::unique_ptr<marrowick::ByteSource> text = values.JsonText();
    std::string bytes;
    char piece[4096];
    for (std::size_t count = 1; count != 0;) {
        text->Read(piece, sizeof piece, count);
        bytes.append(piece, count);
    }
    return Json::parse(bytes);
}

Json Fetch(const FetchOptions& options, const char* period = "2023-05") {
    HttpSession session(options);
    return Document(marrowick::FetchRedemptionValues(period, session));
}

// The message of the FetchError that `fetch` throws, or "" when it succeeds.
std::string FailureOf(const std::function<void()>& fetch) {
    try {
        fetch();
    } catch (const FetchError& failure) {
        return failure.Message();
    }
    return "";
}

TEST(FetchRedemptionValues, FollowsThePagesInTheDataSetsOrderAndKeepsTheWhole) {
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
        const Json whole = Fetch(options);

        EXPECT_EQ(whole["data"], records) << pageSize;
        EXPECT_EQ(whole["meta"]["count"], all);
        EXPECT_EQ(whole["meta"]["total-count"], all);
        EXPECT_EQ(whole["meta"]["total-pages"], 1);
        EXPECT_TRUE(whole["links"]["next"].is_null());
        const std::size_t pages = (all + pageSize - 1) / pageSize;
        const std::vector<std::string> targets = server.Targets();
        ASSERT_EQ(targets.size(), pages) << pageSize;
        // A total order, so that the pages split one order between them.
        EXPECT_EQ(targets.back(), std::string(kEndpoint) +
                                      "?filter=redemp_period:eq:2023-05"
                                      "&sort=redemp_period,src_line_nbr&page%5Bsize%5D=10000"
                                      "&page%5Bnumber%5D=" +
                                      std::to_string(pages));
        ASSERT_EQ(progress.size(), pages);
        EXPECT_EQ(progress.front(), std::min(pageSize, all));
        EXPECT_EQ(progress.back(), all);
    }
}

TEST(FetchRedemptionValues, NamesMarrowickAndItsVersionAsTheUserAgent) {
    LocalApiServer server;
    Fetch(FastOptions(server));
    EXPECT_EQ(server.UserAgents().at(0), "marrowick/" MARROWICK_VERSION " (marrowick-convert)");
}

TEST(FetchRedemptionValues, RetriesOnceAfterAServerErrorOrATimeout) {
    for (const Fault fault : {Fault::ServerError, Fault::Hang}) {
        LocalApiServer server;
        server.SetFaults({fault});
        EXPECT_EQ(Fetch(FastOptions(server))["data"].size(), server.RecordCount());
        EXPECT_EQ(server.Targets().size(), 2u);
    }
}

TEST(FetchRedemptionValues, TakesAnAnswerWhoseMetaIsHugeButFlat) {
    LocalApiServer server;
    server.SetFaults({Fault::LargeMeta});
    EXPECT_EQ(Fetch(FastOptions(server))["data"], FixtureRecords());
}

TEST(FetchRedemptionValues, LatestIsTheNewestPeriodTheApiNames) {
    LocalApiServer server;
    HttpSession session(FastOptions(server));
    EXPECT_EQ(marrowick::LatestRedemptionPeriod(session), "2023-05");
    EXPECT_EQ(server.Targets(), std::vector<std::string>{
                                    std::string(kEndpoint) +
                                    "?fields=redemp_period&sort=-redemp_period&page%5Bsize%5D=1"});
}

// Each failure has its message; `requests` shows what was retried and what
// not, and that every bound stops the download.
TEST(FetchRedemptionValues, EachFailureSaysWhatWentWrong) {
    struct FailureCase {
        const char* name;
        std::vector<Fault> faults;
        std::size_t maxPageSize;
        std::function<void(FetchOptions&, LocalApiServer&)> setUp;
        std::string message;  // a prefix where the rest is curl's own wording
        std::size_t requests;
    };
    const auto none = [](FetchOptions&, LocalApiServer&) {};
    const auto offset = [](int by) {
        return [by](FetchOptions&, LocalApiServer& server) { server.SetTotalCountOffset(by); };
    };
    const auto redirectTo = [](std::string location) {
        return [location](FetchOptions&, LocalApiServer& server) { server.SetRedirect(location); };
    };
    std::vector<Fault> hugeAndRepeated(200, Fault::HugeTotal);
    const FailureCase cases[] = {
        {"TwoServerErrors",
         {Fault::ServerError, Fault::ServerError},
         10000,
         none,
         "The server answered with HTTP status 500: Internal Server Error: Try again later.",
         2},
        {"NotFound",
         {Fault::NotFound},
         10000,
         none,
         std::string("The server answered with HTTP status 404: Not Found: ") +
             LocalApiServer::kNotFoundMessage,
         1},
        {"ServerErrorOnALaterPage",
         {Fault::None, Fault::ServerError, Fault::ServerError},
         50,
         none,
         "The server answered with HTTP status 500: Internal Server Error: Try again later.",
         3},
        {"CutOff", {Fault::CutOff}, 10000, none, "The download was cut off: ", 1},
        // Without a length the connection's end looks like the answer's.
        {"CutOffWithoutLength",
         {Fault::CutOffWithoutLength},
         10000,
         none,
         "The download was cut off: the server's answer ends after ",
         1},
        {"HangsTwice",
         {Fault::Hang, Fault::Hang},
         10000,
         none,
         "The server did not answer in time: ",
         2},
        {"StallsTwice",
         {Fault::Stall, Fault::Stall},
         10000,
         [](FetchOptions& options, LocalApiServer&) {
             options.timeout = std::chrono::seconds(20);
             options.stallTimeout = std::chrono::seconds(1);
         },
         "The server stopped sending: nothing arrived for 1 second",
         2},
        {"SlowPagesPastTheDeadline", std::vector<Fault>(10, Fault::Slow), 7,
         [](FetchOptions& options, LocalApiServer& server) {
             server.SetPause(std::chrono::milliseconds(150));
             options.timeout = std::chrono::seconds(20);
             options.deadline = std::chrono::milliseconds(500);
             options.retryPause = std::chrono::milliseconds(100);
         },
         "The download took longer than 500 ms and was stopped", 0},
        {"NotJson",
         {Fault::NotJson},
         10000,
         none,
         "The server's answer is not the Savings Bonds Value Files data set",
         1},
        {"NestedTooDeep",
         {Fault::DeepValue},
         10000,
         none,
         "The server's answer is not the Savings Bonds Value Files data set",
         1},
        {"EmptyPeriod",
         {},
         10000,
         [](FetchOptions&, LocalApiServer&) {},
         "No savings bond values are published for 2031-05",
         1},
        {"MoreAnnouncedThanSent",
         {},
         50,
         offset(6),
         "The download does not add up: the server announced 120 records and sent 114",
         4},
        {"MoreSentThanAnnounced",
         {},
         10000,
         offset(-14),
         "The download does not add up: the server announced 100 records and sent 114",
         1},
        {"MoreSentOnALaterPage",
         {Fault::None, Fault::None, Fault::RepeatFirstPage},
         50,
         none,
         "The download does not add up: the server announced 114 records and sent more",
         3},
        {"TotalChangesBetweenPages",
         {Fault::None, Fault::TotalChanges},
         50,
         none,
         "The download does not add up: the server announced 114 records on its first page and "
         "115 on page 2",
         2},
        // Page 2 repeats page 1: the count adds up, the records do not.
        {"PageRepeated",
         {Fault::None, Fault::RepeatFirstPage},
         50,
         none,
         "The server sent the values of series E issued in 1980 for 2023-05 twice",
         3},
        {"AnotherMonth",
         {Fault::OtherMonth},
         10000,
         none,
         "The server sent values for 2021-01, which were not asked for",
         1},
        {"AnnouncesABillion", hugeAndRepeated, 10000, none,
         "The server announced 1000000000 records, more than 100 pages of 10000 hold", 1},
        {"OneRecordAPage",
         {},
         1,
         [](FetchOptions& options, LocalApiServer&) { options.maxPages = 20; },
         "The server's answer needs more than 20 pages; it sends too few records a page",
         20},
        {"LargerThanTheBudget",
         {},
         50,
         [](FetchOptions& options, LocalApiServer&) { options.maxBytes = 40000; },
         "The server's answers are larger than 40000 bytes together",
         2},
        {"RedirectToHttp",
         {Fault::Redirect},
         10000,
         redirectTo("http://127.0.0.1:1/services/api/fiscal_service/v2/accounting/od/sb_value"),
         "The server redirected the download to an unencrypted address, which is refused: "
         "http://127.0.0.1:1/services/api/fiscal_service/v2/accounting/od/sb_value",
         1},
        {"RedirectToFtp",
         {Fault::Redirect},
         10000,
         redirectTo("ftp://127.0.0.1/values.json"),
         "The server redirected the download to an unencrypted address, which is refused: "
         "ftp://127.0.0.1/values.json",
         1},
        {"RedirectToAFile",
         {Fault::Redirect},
         10000,
         redirectTo("file:///etc/passwd"),
         "The server redirected the download to an unencrypted address, which is refused: "
         "file:///etc/passwd",
         1},
    };
    for (const FailureCase& c : cases) {
        LocalApiServer server;
        server.SetFaults(c.faults);
        server.SetMaxPageSize(c.maxPageSize);
        FetchOptions options = FastOptions(server);
        c.setUp(options, server);
        const char* period = std::string_view(c.name) == "EmptyPeriod" ? "2031-05" : "2023-05";
        const std::string message = FailureOf([&] { Fetch(options, period); });
        if (c.message.ends_with(": ") || c.message.ends_with("after ")) {
            EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size())
                << c.name << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.name;
        }
        // 0 where the count depends on the machine's speed.
        if (c.requests != 0) {
            EXPECT_EQ(server.Targets().size(), c.requests) << c.name;
        }
    }
}

TEST(FetchRedemptionValues, QuotesTheApisErrorCutShort) {
    LocalApiServer server;
    server.SetFaults({Fault::HostileError});
    const std::string message = FailureOf([&] { Fetch(FastOptions(server)); });
    EXPECT_TRUE(message.starts_with(
        "The server answered with HTTP status 404: Not Found: \x1b]0;pwned\x07\x1b[2Jxxx"))
        << message.substr(0, 100);
    EXPECT_TRUE(message.ends_with("x...")) << message.substr(message.size() - 20);
    EXPECT_LT(message.size(), 400u);
}

TEST(FetchRedemptionValues, AServerThatIsNotThereCannotBeReached) {
    FetchOptions options;
    {
        LocalApiServer gone;
        options = FastOptions(gone);
    }
    const std::string message = FailureOf([&] { Fetch(options); });
    EXPECT_TRUE(message.starts_with("Cannot reach the server: Failed to connect to 127.0.0.1"))
        << message;
}

TEST(DataSetUrl, PutsTheEndpointAndTheQueryIntoTheGivenAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.example/base", "https://api.example/base/v2/accounting/od/sb_value?q=1"},
        {"https://api.example/base/", "https://api.example/base/v2/accounting/od/sb_value?q=1"},
        {"HTTPS://api.example/base", "https://api.example/base/v2/accounting/od/sb_value?q=1"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v2/accounting/od/sb_value?q=1"},
        // A mirror's own query stays; a fragment is not part of a request.
        {"https://mirror.example/api?key=abc",
         "https://mirror.example/api/v2/accounting/od/sb_value?key=abc&q=1"},
        {"https://mirror.example/api#top",
         "https://mirror.example/api/v2/accounting/od/sb_value?q=1"},
    };
    for (const auto& [base, url] : cases) {
        EXPECT_EQ(marrowick::DataSetUrl(base, "q=1"), url) << base;
    }
    for (const char* base : {"ftp://api.example/", "file:///tmp/x", "api.example", ""}) {
        EXPECT_EQ(FailureOf([&] { marrowick::DataSetUrl(base, "q=1"); }),
                  std::string("The API address is not an http:// or https:// address: ") + base)
            << base;
    }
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
