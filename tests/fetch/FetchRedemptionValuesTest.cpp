// The download against the local API: pages followed, checked and put in
// order, the one retry, the bounds of a whole download, and the failure of
// every way an answer can go wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "download/PeriodRange.h"
#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"
#include "tests/server/LocalApiServer.h"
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

// PERIOD as the command line takes it.
marrowick::PeriodRange Range(const char* text) {
    std::string why;
    const std::optional<marrowick::PeriodRange> range = marrowick::ParsePeriodRange(text, why);
    EXPECT_TRUE(range) << why;
    return range.value_or(marrowick::PeriodRange());
}

// The first request for records (after any for the newest or oldest month).
std::string FirstPageTarget(const LocalApiServer& server) {
    for (const std::string& target : server.Targets()) {
        if (target.find("src_line_nbr") != std::string::npos) return target;
    }
    return "";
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

Json Fetch(const FetchOptions& options, const marrowick::PeriodRange& range = Range("2023-05"),
           std::vector<std::string>* warnings = nullptr) {
    HttpSession session(options);
    marrowick::FetchNotices notices;
    if (warnings != nullptr) {
        notices.warning = [warnings](const std::string& warning) { warnings->push_back(warning); };
    }
    return Document(marrowick::FetchRedemptionValues(range, session, notices));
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
        const char* period;
        Json records;
        std::string filter;
    };
    // An open range ends at the newest month published, which is asked for first.
    const RangeCase cases[] = {
        {"2023-02..2023-04", months("2023-02", "2023-04"),
         "filter=redemp_period:gte:2023-02,redemp_period:lte:2023-04&"},
        {"2023-03..latest", months("2023-03", "9999-12"),
         "filter=redemp_period:gte:2023-03,redemp_period:lte:2023-05&"},
        {"all", history, "filter=redemp_period:lte:2023-05&"},
        {"2023-04", months("2023-04", "2023-04"), "filter=redemp_period:eq:2023-04&"},
    };
    for (const RangeCase& c : cases) {
        for (const std::size_t pageSize : {std::size_t{10000}, std::size_t{100}}) {
            LocalApiServer server;
            server.SetMonths(5);
            server.SetMaxPageSize(pageSize);
            // Not printed: thousands of records.
            EXPECT_TRUE(Fetch(FastOptions(server), Range(c.period))["data"] == c.records)
                << c.period << " in pages of " << pageSize;
            EXPECT_EQ(
                FirstPageTarget(server),
                std::string(kEndpoint) + "?" + c.filter +
                    "sort=redemp_period,src_line_nbr&page%5Bsize%5D=10000&page%5Bnumber%5D=1");
        }
    }
}

// Months are published without gaps: a month missing between the first and
// the newest of an answer is refused, naming it; months asked for before the
// first or after the newest published are left out, with a warning.
TEST(FetchRedemptionValues, HoldsTheMonthsAskedAgainstThoseTheServerPublishes) {
    const Json history = marrowick::test::HistoryRecords(FixtureRecords(), "2023-05", 5);
    const auto months = [&](const std::string& first, const std::string& last) {
        Json records = Json::array();
        for (const Json& record : history) {
            const std::string period = record["redemp_period"].get<std::string>();
            if (period >= first && period <= last) records.push_back(record);
        }
        return records;
    };
    struct Case {
        const char* name;
        const char* period;
        const char* missing;  // a month the server leaves out
        std::vector<Fault> faults;
        std::string failure;
        Json records;
        std::vector<std::string> warnings;
    };
    const std::string gap =
        "The server sent no values for 2023-03, though it publishes the months around it; "
        "download it again later";
    const Case cases[] = {
        {"GapInARange", "2023-02..2023-04", "2023-03", {}, gap, {}, {}},
        {"GapInAll", "all", "2023-03", {}, gap, {}, {}},
        {"NewestMissing",
         "2023-02..latest",
         "2023-05",
         {},
         "The server sent no values for 2023-05, though it publishes the months around it; "
         "download it again later",
         {},
         {}},
        {"FirstAskedMissing",
         "2023-02..2023-03",
         "2023-02",
         {},
         "The server sent no values for 2023-02, though it publishes the months around it; "
         "download it again later",
         {},
         {}},
        // A month after the newest published is no month at all.
        {"LyingServer",
         "all",
         "",
         {Fault::None, Fault::FutureMonth},
         "The server sent values for 2099-12, which were not asked for",
         {},
         {}},
        {"BeforeTheFirst",
         "2022-10..2023-02",
         "",
         {},
         "",
         months("2023-01", "2023-02"),
         {"The server publishes no values before 2023-01; the price list leaves out 2022-10 to "
          "2022-12"}},
        // The first month the server names is held against its records.
        {"LaterOldestThanSent",
         "2022-10..2023-02",
         "",
         {Fault::None, Fault::None, Fault::LaterOldest},
         "",
         months("2023-01", "2023-02"),
         {"The server publishes no values before 2023-01; the price list leaves out 2022-10 to "
          "2022-12"}},
        // Six months ahead is as far as the Treasury publishes.
        {"FarFutureNewest",
         "2023-01..latest",
         "",
         {Fault::FarNewest},
         "The server says it publishes values of 2099-12, more than six months after this "
         "month (" +
             marrowick::Period::Current().Text() + "); it is not the Treasury's data",
         {},
         {}},
        {"AfterTheNewest",
         "2023-04..2023-08",
         "",
         {},
         "",
         months("2023-04", "2023-05"),
         {"The server publishes no values after 2023-05 yet; the price list leaves out 2023-06 "
          "to 2023-08"}},
        {"NothingPublished",
         "2031-01..2031-06",
         "",
         {},
         "No savings bond values are published from 2031-01 to 2031-06; the newest month "
         "published is 2023-05",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalApiServer server;
        server.SetMonths(5);
        server.SetMissingMonth(c.missing);
        server.SetFaults(c.faults);
        std::vector<std::string> warnings;
        Json records;
        EXPECT_EQ(
            FailureOf([&] { records = Fetch(FastOptions(server), Range(c.period), &warnings); }),
            c.failure);
        if (c.failure.empty()) {
            EXPECT_TRUE(records["data"] == c.records);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The answer is put in order whatever order it comes in; pages that come
// each in an order of their own cannot be put together, and say so.
TEST(FetchRedemptionValues, PutsAnAnswerInOrderAndRefusesPagesThatSplitNoOrder) {
    LocalApiServer server;
    server.SetMonths(3);
    server.SetIgnoresOrder(true);
    EXPECT_TRUE(Fetch(FastOptions(server), Range("all"))["data"] ==
                marrowick::test::HistoryRecords(FixtureRecords(), "2023-05", 3));
    server.SetMaxPageSize(100);
    const std::string message = FailureOf([&] { Fetch(FastOptions(server), Range("all")); });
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
    server.SetMonths(3);
    HttpSession session(FastOptions(server));
    EXPECT_EQ(marrowick::NewestRedemptionPeriod(session), marrowick::Period(2023, 5));
    EXPECT_EQ(marrowick::OldestRedemptionPeriod(session), marrowick::Period(2023, 3));
    EXPECT_EQ(
        server.Targets(),
        (std::vector<std::string>{
            std::string(kEndpoint) + "?fields=redemp_period&sort=-redemp_period&page%5Bsize%5D=1",
            std::string(kEndpoint) + "?fields=redemp_period&sort=redemp_period&page%5Bsize%5D=1"}));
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
        // Known from the first page's count of pages, not after twenty requests.
        {"OneRecordAPage",
         {},
         1,
         [](FetchOptions& options, LocalApiServer&) { options.maxPages = 20; },
         "The server's answer needs more than 20 pages; it sends too few records a page",
         1},
        // Refused as the page passes the size asked for, not once it is whole.
        {"MoreRecordsThanAskedOnAPage",
         {Fault::OversizedPage},
         10000,
         [](FetchOptions& options, LocalApiServer&) { options.pageSize = 50; },
         "The server sent more than 50 records on one page, more than were asked for",
         1},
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
         "The server redirected the download to a ftp: address, which is refused: "
         "ftp://127.0.0.1/values.json",
         1},
        {"RedirectToAFile",
         {Fault::Redirect},
         10000,
         redirectTo("file:///etc/passwd"),
         "The server redirected the download to a file: address, which is refused: "
         "file:///etc/passwd",
         1},
        {"RedirectToNoAddress",
         {Fault::Redirect},
         10000,
         redirectTo("https://[::1"),
         "The server redirected the download to something that is not a web address, which is "
         "refused: https://[::1",
         1},
    };
    for (const FailureCase& c : cases) {
        LocalApiServer server;
        server.SetFaults(c.faults);
        server.SetMaxPageSize(c.maxPageSize);
        FetchOptions options = FastOptions(server);
        c.setUp(options, server);
        const std::string_view name = c.name;
        const marrowick::PeriodRange range = Range(name == "EmptyPeriod" ? "2031-05" : "2023-05");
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

// Writing a whole history takes seconds: its rows hear a cancel at once.
TEST(FetchedValues, TheRowsEndAtACancel) {
    LocalApiServer server;
    HttpSession session(FastOptions(server));
    const marrowick::FetchedValues values =
        marrowick::FetchRedemptionValues(Range("2023-05"), session);
    std::atomic<bool> cancel = false;
    const std::unique_ptr<marrowick::ValueSource> rows = values.Rows(&cancel);
    char row[85];
    std::size_t count = 0;
    EXPECT_EQ(rows->Read(row, sizeof row, count), 0);
    EXPECT_EQ(std::string(row, 11), "E2023051980");
    cancel = true;
    EXPECT_THROW(rows->Read(row, sizeof row, count), marrowick::DownloadCancelled);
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
    // The endpoint's own address pasted stands for the API above it.
    EXPECT_EQ(
        marrowick::DataSetUrl(
            "https://api.example/services/api/fiscal_service/v2/accounting/od/sb_value/", "q=1"),
        "https://api.example/services/api/fiscal_service/v2/accounting/od/sb_value?q=1");
    for (const char* base : {"ftp://api.example/", "file:///tmp/x", "api.example", ""}) {
        EXPECT_EQ(FailureOf([&] { marrowick::DataSetUrl(base, "q=1"); }),
                  std::string("The API address is not an http:// or https:// address: ") + base)
            << base;
    }
}

// A password in an address never reaches a message.
TEST(QuotedUrl, LeavesThePasswordOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@mirror.example/api", "https://user:***@mirror.example/api"},
        {"https://user:s%40cret@mirror.example:8443/api?x=a@b",
         "https://user:***@mirror.example:8443/api?x=a@b"},
        {"https://user@mirror.example/api", "https://user@mirror.example/api"},
        {"https://mirror.example/api?who=a:b@c", "https://mirror.example/api?who=a:b@c"},
    };
    for (const auto& [url, quoted] : cases) EXPECT_EQ(marrowick::QuotedUrl(url), quoted) << url;
    EXPECT_EQ(FailureOf([] { marrowick::DataSetUrl("ftp://user:secret@host/", "q=1"); }),
              "The API address is not an http:// or https:// address: ftp://user:***@host/");
}

TEST(ParsePeriodRange, TakesAMonthLatestARangeOrAll) {
    using marrowick::Period;
    using marrowick::PeriodRange;
    struct Case {
        const char* text;
        std::optional<PeriodRange> range;
        const char* why;
    };
    const Case cases[] = {
        {"2023-05", PeriodRange::Between(Period(2023, 5), Period(2023, 5)), ""},
        {"latest", PeriodRange::Latest(), ""},
        {"all", PeriodRange(), ""},
        {"2020-01..2020-12", PeriodRange::Between(Period(2020, 1), Period(2020, 12)), ""},
        {"2019-01..latest", PeriodRange::Between(Period(2019, 1), std::nullopt), ""},
        {"2020-05..2020-05", PeriodRange::Between(Period(2020, 5), Period(2020, 5)), ""},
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
        const std::optional<PeriodRange> range = marrowick::ParsePeriodRange(c.text, why);
        EXPECT_EQ(range.has_value(), c.range.has_value()) << c.text;
        if (range && c.range) {
            EXPECT_EQ(range->latest, c.range->latest) << c.text;
            EXPECT_EQ(range->first, c.range->first) << c.text;
            EXPECT_EQ(range->last, c.range->last) << c.text;
        }
        EXPECT_EQ(why, c.why) << c.text;
    }
    EXPECT_EQ(PeriodRange::Between(Period(2019, 1), std::nullopt).Text(), "2019-01 on");
    EXPECT_EQ(PeriodRange().Text(), "every month");
    EXPECT_EQ(PeriodRange::Between(Period(2019, 1), Period(2020, 1)).Text(), "2019-01 to 2020-01");
}

}  // namespace
