// The download against the local API: pages followed, checked and put in
// order, the one retry, the bounds of a whole download, and the failure of
// every way an answer can go wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"
#include "tests/fetch/LocalApiServer.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryRecords.h"

namespace {

using marrowick::FetchError;
using marrowick::FetchOptions;
using marrowick::HttpSession;
using marrowick::test::LocalApiServer;
using Fault = LocalApiServer::Fault;
using Json = nlohmann::ordered_json;

constexpr const char* kEndpoint = "/services/api/fiscal_service/v2/accounting/od/sb_value";

Json FixtureRecords() {
    return Json::parse(
        marrowick::test::ReadFile(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json"))["data"];
}

// Long enough for a loaded machine (or Wine) to answer, short enough that a
// hanging server fails the test quickly.
FetchOptions FastOptions(const LocalApiServer& server) {
    FetchOptions options;
    options.apiBase = server.ApiBase();
    options.connectTimeout = std::chrono::milliseconds(2000);
    options.timeout = std::chrono::milliseconds(5000);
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

Json Fetch(const FetchOptions& options,
           const marrowick::PeriodRange& range = {"2023-05", "2023-05"}) {
    HttpSession session(options);
    return Document(marrowick::FetchRedemptionValues(range, session));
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

// A range of months, an open one and every month, each in the data set's
// order whatever the page size.
TEST(FetchRedemptionValues, TakesRangesOfMonthsOldestFirst) {
    const Json history = marrowick::test::HistoryRecords(FixtureRecords(), "2023-05", 5);
    const auto months = [&](const std::string& first, const std::string& last) {
        Json records = Json::array();
        for (const Json& record : history) {
            const std::string period = record["redemp_period"].get<std::string>();
            if (period >= first && period <= last) records.push_back(record);
        }
        return records;
    };
    struct RangeCase {
        marrowick::PeriodRange range;
        Json records;
        std::string filter;
    };
    const RangeCase cases[] = {
        {{"2023-02", "2023-04"},
         months("2023-02", "2023-04"),
         "filter=redemp_period:gte:2023-02,redemp_period:lte:2023-04&"},
        {{"2023-03", ""}, months("2023-03", "9999-12"), "filter=redemp_period:gte:2023-03&"},
        {{"", ""}, history, ""},
        {{"2023-04", "2023-04"}, months("2023-04", "2023-04"), "filter=redemp_period:eq:2023-04&"},
    };
    for (const RangeCase& c : cases) {
        for (const std::size_t pageSize : {std::size_t{10000}, std::size_t{100}}) {
            LocalApiServer server;
            server.SetMonths(5);
            server.SetMaxPageSize(pageSize);
            // Not printed: thousands of records.
            EXPECT_TRUE(Fetch(FastOptions(server), c.range)["data"] == c.records)
                << c.range.Text() << " in pages of " << pageSize;
            EXPECT_EQ(
                server.Targets().front(),
                std::string(kEndpoint) + "?" + c.filter +
                    "sort=redemp_period,src_line_nbr&page%5Bsize%5D=10000&page%5Bnumber%5D=1");
        }
    }
}

// The answer is put in order whatever order it comes in; pages that come
// each in an order of their own cannot be put together, and say so.
TEST(FetchRedemptionValues, PutsAnAnswerInOrderAndRefusesPagesThatSplitNoOrder) {
    LocalApiServer server;
    server.SetMonths(3);
    server.SetIgnoresOrder(true);
    EXPECT_TRUE(Fetch(FastOptions(server), {"", ""})["data"] ==
                marrowick::test::HistoryRecords(FixtureRecords(), "2023-05", 3));
    server.SetMaxPageSize(100);
    const std::string message = FailureOf([&] { Fetch(FastOptions(server), {"", ""}); });
    EXPECT_TRUE(message.starts_with("The server sent the values of series ") &&
                message.ends_with(" twice"))
        << message;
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
        FetchOptions options = FastOptions(server);
        options.timeout = std::chrono::milliseconds(1500);
        EXPECT_EQ(Fetch(options)["data"].size(), server.RecordCount());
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
        // Megabytes of brackets without a value: no answer of the data set's.
        {"BareMeta",
         {Fault::BareMeta},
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
        const std::string_view name = c.name;
        const marrowick::PeriodRange range =
            name == "EmptyPeriod"  ? marrowick::PeriodRange{"2031-05", "2031-05"}
            : name == "EmptyRange" ? marrowick::PeriodRange{"2031-01", "2031-06"}
                                   : marrowick::PeriodRange{"2023-05", "2023-05"};
        const std::string message = FailureOf([&] { Fetch(options, range); });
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

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// A redirect to an HTTPS address is followed, and the server there is
// verified: against the tests' own authority it answers, against the
// system's it is refused.
TEST(FetchRedemptionValues, FollowsARedirectToHttpsAndVerifiesTheServerThere) {
    LocalApiServer secure(LocalApiServer::Transport::Https);
    LocalApiServer plain;
    plain.SetFaults({Fault::Redirect});
    plain.SetRedirect(secure.ApiBase() +
                      "/v2/accounting/od/sb_value?filter=redemp_period:eq:2023-05"
                      "&sort=redemp_period,src_line_nbr&page%5Bsize%5D=10000&page%5Bnumber%5D=1");
    FetchOptions options = FastOptions(plain);
    options.caFile = LocalApiServer::kTestAuthority;
    EXPECT_EQ(Fetch(options)["data"], FixtureRecords());
    EXPECT_EQ(plain.Targets().size(), 1u);
    EXPECT_EQ(secure.Targets().size(), 1u);

    FetchOptions unverified = FastOptions(secure);
    const std::string message = FailureOf([&] { Fetch(unverified); });
    EXPECT_TRUE(message.starts_with("Cannot reach the server: ")) << message;
    EXPECT_EQ(secure.Targets().size(), 1u);
}
#endif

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

// Cancelled from another thread, a download ends at once, whatever it is
// waiting for: an answer, or the pause before its retry.
TEST(FetchRedemptionValues, ACancelledDownloadEndsAtOnce) {
    for (const Fault fault : {Fault::Slow, Fault::ServerError}) {
        LocalApiServer server;
        server.SetFaults({fault, fault});
        server.SetPause(std::chrono::seconds(20));
        std::atomic<bool> cancel = false;
        FetchOptions options = FastOptions(server);
        options.timeout = std::chrono::seconds(30);
        options.retryPause = std::chrono::seconds(30);
        options.cancel = &cancel;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(Fetch(options), marrowick::DownloadCancelled);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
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

TEST(ParsePeriodRange, TakesAMonthLatestARangeOrAll) {
    struct Case {
        const char* text;
        std::optional<marrowick::PeriodRange> range;
        const char* why;
    };
    using R = marrowick::PeriodRange;
    const Case cases[] = {
        {"2023-05", R{"2023-05", "2023-05"}, ""},
        {"latest", R{"latest", "latest"}, ""},
        {"all", R{"", ""}, ""},
        {"2020-01..2020-12", R{"2020-01", "2020-12"}, ""},
        {"2019-01..latest", R{"2019-01", ""}, ""},
        {"2020-05..2020-05", R{"2020-05", "2020-05"}, ""},
        {"2021-01..2020-12", std::nullopt, "the range '2021-01..2020-12' ends before it begins"},
        {"2020-13..2021-01", std::nullopt,
         "'2020-13' in '2020-13..2021-01' is not a month; use YYYY-MM (TO may be latest)"},
        {"latest..2021-01", std::nullopt,
         "'latest' in 'latest..2021-01' is not a month; use YYYY-MM (TO may be latest)"},
        {"2020-01..", std::nullopt,
         "'' in '2020-01..' is not a month; use YYYY-MM (TO may be latest)"},
        {"May 2023", std::nullopt,
         "'May 2023' is not a period; use YYYY-MM, FROM..TO, latest or all"},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::optional<marrowick::PeriodRange> range =
            marrowick::ParsePeriodRange(c.text, why);
        EXPECT_EQ(range.has_value(), c.range.has_value()) << c.text;
        if (range && c.range) {
            EXPECT_EQ(range->first, c.range->first) << c.text;
            EXPECT_EQ(range->last, c.range->last) << c.text;
        }
        EXPECT_EQ(why, c.why) << c.text;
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
