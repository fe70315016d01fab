// The local Fiscal Data API of the tests, on cpp-httplib in a thread of the
// test process.
#include "tests/server/LocalApiServer.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#ifdef CPPHTTPLIB_ZLIB_SUPPORT
#include <zlib.h>
#endif

#include "tests/support/Files.h"
#include "tests/support/HistoryRecords.h"

namespace marrowick::test {

using Json = nlohmann::ordered_json;

// Answers GET requests for a page of records out of memory, on threads of its own inside the test
// process. The handler set up in the constructor takes the mutex, notes the request, picks a fault
// by the request's place in the sequence, then filters, orders and slices the published records
// and sends the page or a spoiled form of it. The setters take the same mutex, so a test can
// change the settings between requests. The destructor raises `stopped` and wakes the waiting
// answers before it stops the server and joins the thread, since an answer still waiting would
// keep that thread from ending.
struct LocalApiServer::Data {
    Json fixture;
    // Every record published, oldest month first, each month in its lines' order.
    Json published;
    // The handler holds this for its whole run except while it waits, so pages are made one at a
    // time. Content providers run after the handler has returned and must lock it again
    // themselves.
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    // Caps the page[size] a request names without an error: asked for 20000 records, the server
    // sends pages of 10000, and the links carry the size really used.
    std::size_t maxPageSize = 10000;
    std::vector<Fault> faults;
    int totalCountOffset = 0;
    std::chrono::milliseconds pause{0};
    bool ignoresOrder = false;
    std::string missingMonth;
    std::size_t bytesSent = 0;
    std::string redirect;
    bool keepsAnswers = false;
    // Bodies by whole target, so another page, filter or sort is another entry. No setter clears
    // them.
    std::map<std::string, std::string> keptAnswers;
    // One entry per request, whatever its answer. The size before a request is added is also that
    // request's index, which picks its fault and its shuffle.
    std::vector<std::string> targets;
    std::vector<std::string> userAgents;
};

namespace {

constexpr const char* kPath = "/services/api/fiscal_service/v2/accounting/od/sb_value";
// Answers name their character set, which also keeps the server from
// compressing them: brotli takes seconds a page, longer than the tests.
constexpr const char* kJson = "application/json; charset=utf-8";
// The order the client asks for: the data set's own.
constexpr const char* kOwnOrder = "redemp_period,src_line_nbr";

// The places in `published` of the records that `filter` asks for:
// redemp_period:eq:X, or :gte: and :lte: bounds joined by a comma, or none
// for every record.
std::vector<std::size_t> Filtered(const Json& published, const std::string& filter) {
    // An empty string sorts before every period and "9999-99" after them, so a bound the filter
    // does not name leaves its side open.
    std::string first;
    std::string last = "9999-99";
    std::size_t start = 0;
    while (start < filter.size()) {
        // At the last term find gives npos, which min turns into the filter's end. `start` then
        // lands one past the size and ends the loop.
        // "redemp_period:gte:2023-01,redemp_period:lte:2023-05" gives first 2023-01 and last
        // 2023-05.
        const std::size_t end = std::min(filter.find(',', start), filter.size());
        const std::string term = filter.substr(start, end - start);
        const std::string value = term.substr(term.rfind(':') + 1);
        if (term.starts_with("redemp_period:eq:")) first = last = value;
        if (term.starts_with("redemp_period:gte:")) first = value;
        if (term.starts_with("redemp_period:lte:")) last = value;
        start = end + 1;
    }
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < published.size(); ++i) {
        const std::string& period = published[i]["redemp_period"].get_ref<const std::string&>();
        // Comparing text is enough because YYYY-MM has a fixed width with the month zero-padded,
        // so text order is date order. Both bounds are included.
        if (period >= first && period <= last) places.push_back(i);
    }
    return places;
}

// The fallback serves only a parameter that is absent. One that is present but does not start with
// a number makes std::stoul throw.
std::size_t NumberParam(const httplib::Request& request, const char* name, std::size_t fallback) {
    return request.has_param(name) ? std::stoul(request.get_param_value(name)) : fallback;
}

// The brackets of page[number] and page[size] are percent-encoded: page 2 of size 100 gives
// "&page%5Bnumber%5D=2&page%5Bsize%5D=100".
std::string PageLink(std::size_t number, std::size_t size) {
    return "&page%5Bnumber%5D=" + std::to_string(number) +
           "&page%5Bsize%5D=" + std::to_string(size);
}

std::string ErrorBody(const std::string& error, const std::string& message) {
    return Json{{"error", error}, {"message", message}}.dump();
}

// `places` in an order of their own for request `index`: a server that is
// not asked for an order may give any, and another for the next page.
std::vector<std::size_t> Shuffled(std::vector<std::size_t> places, std::size_t index) {
    // `places` must not be empty, as its size is the divisor. With 100 places, request 1 rotates
    // by (37 + 11) % 100 = 48 and, being odd, is then reversed: 47 down to 0, then 99 down to 48.
    // Each place stays in the list exactly once.
    std::rotate(places.begin(),
                places.begin() + static_cast<long>((index * 37 + 11) % places.size()),
                places.end());
    if (index % 2 == 1) std::reverse(places.begin(), places.end());
    return places;
}

#ifdef CPPHTTPLIB_ZLIB_SUPPORT
// `text` in gzip's form, as a server compresses an answer.
std::string Gzipped(const std::string& text) {
    z_stream stream{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    // One call finishes the stream because deflateBound sized the buffer for the worst case. The
    // resize then cuts it to the bytes written.
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}
#endif

// Changes the first occurrence only, and `from` must be there: with npos as the position,
// std::string::replace throws std::out_of_range.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
}

}  // namespace

namespace {

// Asking for HTTPS from a cpp-httplib built without TLS throws, so the constructor fails rather
// than serving plain HTTP.
std::unique_ptr<httplib::Server> MakeServer(LocalApiServer::Transport transport) {
    if (transport == LocalApiServer::Transport::Http) return std::make_unique<httplib::Server>();
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    return std::make_unique<httplib::SSLServer>(MARROWICK_TEST_DATA_DIR "/tls/server.pem",
                                                MARROWICK_TEST_DATA_DIR "/tls/server-key.pem");
#else
    throw std::runtime_error("this cpp-httplib serves no HTTPS");
#endif
}

}  // namespace

// Returns once the server is running, so a test can use ApiBase() at once. The handler is
// registered before the thread starts, and the fixture is read first, so a failure there leaves no
// thread behind.
LocalApiServer::LocalApiServer(Transport transport)
    : data_(std::make_unique<Data>()), server_(MakeServer(transport)), transport_(transport) {
    data_->fixture = Json::parse(ReadFile(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json"));
    data_->published = data_->fixture["data"];

    // An idle kept-alive connection is dropped after a second, so it does not hold a worker thread
    // for longer.
    server_->set_keep_alive_timeout(1);
    server_->Get(kPath, [this](const httplib::Request& request, httplib::Response& response) {
        Data& d = *data_;
        // A unique_lock, not a lock_guard, because Hang and Slow hand it to the condition
        // variable, which releases it while they wait.
        std::unique_lock lock(d.mutex);
        const std::size_t index = d.targets.size();
        d.targets.push_back(request.target);
        d.userAgents.push_back(request.get_header_value("User-Agent"));
        const Fault fault = index < d.faults.size() ? d.faults[index] : Fault::None;
        // This comes after the request is noted and its fault chosen, so a kept answer still
        // counts as a request and never hides a fault.
        if (d.keepsAnswers && fault == Fault::None) {
            if (const auto kept = d.keptAnswers.find(request.target); kept != d.keptAnswers.end()) {
                d.bytesSent += kept->second.size();
                response.set_content(kept->second, kJson);
                return;
            }
        }

        std::vector<std::size_t> places = Filtered(d.published, request.get_param_value("filter"));
        std::erase_if(places, [&](std::size_t place) {
            return d.published[place]["redemp_period"] == d.missingMonth;
        });
        Json page;
        // This answer is worked out from everything published, not from `places`, so the filter
        // has no effect on it.
        if (request.get_param_value("fields") == "redemp_period") {
            // The newest or the oldest period published, one record.
            std::string newest = d.published.front()["redemp_period"];
            std::string oldest = newest;
            for (const Json& record : d.published) {
                newest = std::max(newest, record["redemp_period"].get<std::string>());
                oldest = std::min(oldest, record["redemp_period"].get<std::string>());
            }
            const bool newestFirst = request.get_param_value("sort") == "-redemp_period";
            if (fault == Fault::FarNewest) newest = "2099-12";
            if (fault == Fault::LaterOldest) {
                // Counts months from year 0 with January as 0, so adding 1 to the one-based month
                // moves it two months on. 2023-05 gives 2023 * 12 + 5 + 1 = 24282, which is year
                // 2023 and month 6 + 1, so 2023-07. 2023-11 gives 24288 and so 2024-01.
                const int number =
                    std::stoi(oldest.substr(0, 4)) * 12 + std::stoi(oldest.substr(5)) + 1;
                const std::string month = std::to_string(number % 12 + 1);
                oldest = std::to_string(number / 12) + (month.size() == 1 ? "-0" : "-") + month;
            }
            page["data"] = Json::array({{{"redemp_period", newestFirst ? newest : oldest}}});
            page["meta"] = {{"count", 1}, {"total-count", d.published.size()}};
        } else {
            const std::size_t all = places.size();
            // Any sort but the data set's own, or none at all, gets a shuffled page. Since the
            // shuffle depends on the request's index, pages asked for one after another may repeat
            // some records and miss others. An empty result is left alone because Shuffled divides
            // by the size.
            if (all > 0 && (d.ignoresOrder || request.get_param_value("sort") != kOwnOrder)) {
                places = Shuffled(std::move(places), index);
            }
            // OversizedPage passes over both the size asked for and the cap. Its lower limit of 1
            // keeps the division below valid when no record matches.
            const std::size_t size =
                fault == Fault::OversizedPage
                    ? std::max<std::size_t>(all, 1)
                    : std::min(NumberParam(request, "page[size]", 100), d.maxPageSize);
            // RepeatFirstPage changes the number itself, so the links also describe page 1.
            const std::size_t number =
                fault == Fault::RepeatFirstPage ? 1 : NumberParam(request, "page[number]", 1);
            // Rounds up: 250 records at 100 a page give (250 + 99) / 100 = 3 pages. An empty
            // result still has one page.
            const std::size_t pages = std::max<std::size_t>(1, (all + size - 1) / size);
            Json slice = Json::array();
            // Page 3 of those 250 records takes places 200 to 249. A page past the end starts
            // beyond the limit and comes out empty.
            for (std::size_t i = (number - 1) * size; i < std::min(all, number * size); ++i)
                slice.push_back(d.published[places[i]]);
            for (Json& record : slice) {
                // The faults from here on edit copies in `slice`, so `published` stays intact for
                // later requests.
                if (fault != Fault::OtherMonth) break;
                record["redemp_period"] = "2021-01";
                record["redemption_year"] = "2021";
                record["redemption_month"] = "1";
            }
            if (fault == Fault::FutureMonth && !slice.empty()) {
                // Added after the slicing, so a full page holds one record more than its size.
                // "count" below includes it and "total-count" does not.
                Json future = slice[0];
                future["redemp_period"] = "2099-12";
                future["redemption_year"] = "2099";
                future["redemption_month"] = "12";
                slice.push_back(std::move(future));
            }
            // Stands in for the nested arrays until the page is text, so they are never built as
            // Json values, which dump() would have to recurse through. On a page of fewer than
            // three records, operator[] first fills the array with nulls up to this place.
            if (fault == Fault::DeepValue) slice[2]["issue_jan_amt"] = "@DEEP@";
            if (fault == Fault::HostileRecord) {
                // The length is given because the text holds a NUL, at which a plain C string
                // would end: ESC, "[2J", BEL, NUL and "x" are 7 bytes.
                slice[2]["issue_jan_amt"] = std::string("\x1b[2J\x07\0x", 7);
            }
            Json meta = d.fixture["meta"];
            meta["count"] = slice.size();
            // Signed arithmetic lets the offset be negative: 250 records with an offset of -1 are
            // announced as 249. "total-pages" still follows the real count.
            meta["total-count"] = fault == Fault::HugeTotal
                                      ? 1000000000LL
                                      : static_cast<long long>(all) + d.totalCountOffset +
                                            (fault == Fault::TotalChanges ? 1 : 0);
            meta["total-pages"] = pages;
            if (fault == Fault::LargeMeta || fault == Fault::BareMeta) meta["spare"] = "@LARGE@";
            page["data"] = std::move(slice);
            page["meta"] = std::move(meta);
            page["links"] = {{"self", PageLink(number, size)},
                             {"first", PageLink(1, size)},
                             {"prev", number > 1 ? Json(PageLink(number - 1, size)) : Json()},
                             {"next", number < pages ? Json(PageLink(number + 1, size)) : Json()},
                             {"last", PageLink(pages, size)}};
        }
        std::string body = page.dump();
        if (fault == Fault::DeepValue) {
            constexpr std::size_t kDepth = 100000;
            Replace(body, "\"@DEEP@\"", std::string(kDepth, '[') + std::string(kDepth, ']'));
        }
        // The replaced text includes the quotes, so the arrays stand as JSON arrays and not inside
        // a string. A million "[0]" with their commas and the outer brackets come to 4,000,001
        // bytes, a million "[]" to 3,000,001.
        if (fault == Fault::LargeMeta || fault == Fault::BareMeta) {
            const std::string element = fault == Fault::LargeMeta ? "[0]" : "[]";
            std::string arrays = "[";
            for (int i = 0; i < 1000000; ++i) arrays += (i == 0 ? "" : ",") + element;
            Replace(body, "\"@LARGE@\"", arrays + "]");
        }

        // A case that returns has set its own answer. One that breaks goes on to send the whole
        // page below, as do faults that have already changed the page and have no case here.
        switch (fault) {
            case Fault::ServerError:
                response.status = 500;
                response.set_content(ErrorBody("Internal Server Error", "Try again later."), kJson);
                return;
            case Fault::NotFound:
                response.status = 404;
                response.set_content(ErrorBody("Not Found", kNotFoundMessage), kJson);
                return;
            case Fault::HostileError:
                response.status = 404;
                response.set_content(
                    ErrorBody("Not Found", "\x1b]0;pwned\x07\x1b[2J" + std::string(1 << 20, 'x')),
                    kJson);
                return;
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
            case Fault::GzipBomb: {
                // A page whose meta is blank for 8 MiB: valid JSON, tiny packed.
                Replace(body, "\"meta\":", "\"meta\":" + std::string(std::size_t{8} << 20, ' '));
                const std::string packed = Gzipped(body);
                response.set_header("Content-Encoding", "gzip");
                // The lambda holds its own copy of the bytes because it is called after this
                // handler has returned and its locals are gone.
                response.set_content_provider(
                    packed.size(), kJson,
                    [packed](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        sink.write(packed.data() + offset, length);
                        return true;
                    });
                return;
            }
#endif
            case Fault::Redirect:
                response.status = 302;
                response.set_header("Location", d.redirect);
                return;
            case Fault::CutOff:
                // The whole size is announced but half is written, and returning false gives up
                // the connection, so the client is left short of the Content-Length it was told.
                response.set_content_provider(
                    body.size(), kJson, [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size() / 2);
                        return false;  // the connection closes with the rest unsent
                    });
                return;
            case Fault::CutOffWithoutLength:
                // The connection's close is the only end the client sees.
                response.set_content_provider(kJson, [body](std::size_t, httplib::DataSink& sink) {
                    sink.write(body.data(), body.size() / 2);
                    return false;
                });
                return;
            case Fault::Stall:
                response.set_content_provider(
                    body.size(), kJson,
                    [this, body](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size() / 2);
                        // The handler's lock is gone by now, so this takes the mutex afresh.
                        // Waiting releases it, and other requests are served meanwhile.
                        std::unique_lock wait(data_->mutex);
                        data_->stopping.wait(wait, [&] { return data_->stopped; });
                        return false;
                    });
                return;
            case Fault::Hang:
                // The wait gives up the lock, so one hanging request does not block the others.
                d.stopping.wait(lock, [&] { return d.stopped; });
                break;
            case Fault::Slow:
                // Waiting on the condition rather than sleeping lets the destructor cut a long
                // pause short.
                d.stopping.wait_for(lock, d.pause, [&] { return d.stopped; });
                break;
            case Fault::NotJson:
                response.set_content("<html><body>Down for maintenance</body></html>", "text/html");
                return;
            default:
                break;
        }
        d.bytesSent += body.size();
        if (d.keepsAnswers && fault == Fault::None) d.keptAnswers[request.target] = body;
        response.set_content(body, kJson);
    });

    // The system picks a free port, so several servers can run side by side.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind to 127.0.0.1");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Set however listening ends. Without it, a server that fails to start would leave the
        // loop below spinning forever.
        listenEnded_ = true;
    });
    // Until the server runs, stop() would not end its accept loop.
    while (!server_->is_running() && !listenEnded_) std::this_thread::yield();
}

LocalApiServer::~LocalApiServer() {
    {
        // Changing the flag under the mutex keeps an answer that has just checked it, but is not
        // yet waiting, from missing the notification.
        const std::lock_guard lock(data_->mutex);
        data_->stopped = true;
    }
    data_->stopping.notify_all();
    server_->stop();
    thread_.join();
}

// The path is kPath up to its "/v2", and the client adds the rest.
std::string LocalApiServer::ApiBase() const {
    return std::string(transport_ == Transport::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_) + "/services/api/fiscal_service";
}

// Takes no lock because the fixture does not change after construction. SetMonths leaves this
// count as it is.
std::size_t LocalApiServer::RecordCount() const { return data_->fixture["data"].size(); }

void LocalApiServer::SetKeepsAnswers(bool keeps) {
    const std::lock_guard lock(data_->mutex);
    data_->keepsAnswers = keeps;
}

void LocalApiServer::SetIgnoresOrder(bool ignores) {
    const std::lock_guard lock(data_->mutex);
    data_->ignoresOrder = ignores;
}

// Builds from the fixture, not from what is published now, so a second call replaces the first
// instead of adding to it.
void LocalApiServer::SetMonths(std::size_t months) {
    const std::lock_guard lock(data_->mutex);
    data_->published = HistoryRecords(data_->fixture["data"], "2023-05", months);
}

void LocalApiServer::SetMissingMonth(std::string period) {
    const std::lock_guard lock(data_->mutex);
    data_->missingMonth = std::move(period);
}

void LocalApiServer::SetMaxPageSize(std::size_t size) {
    const std::lock_guard lock(data_->mutex);
    data_->maxPageSize = size;
}

// Replaces the list but does not restart the count: faults are matched to requests since the
// server started. After three requests, the next one meets the fourth entry of a new list.
void LocalApiServer::SetFaults(std::vector<Fault> faults) {
    const std::lock_guard lock(data_->mutex);
    data_->faults = std::move(faults);
}

void LocalApiServer::SetTotalCountOffset(int offset) {
    const std::lock_guard lock(data_->mutex);
    data_->totalCountOffset = offset;
}

void LocalApiServer::SetPause(std::chrono::milliseconds pause) {
    const std::lock_guard lock(data_->mutex);
    data_->pause = pause;
}

void LocalApiServer::SetRedirect(std::string location) {
    const std::lock_guard lock(data_->mutex);
    data_->redirect = std::move(location);
}

std::size_t LocalApiServer::BytesSent() const {
    const std::lock_guard lock(data_->mutex);
    return data_->bytesSent;
}

// Returns a copy, so the caller can read it while further requests are added.
std::vector<std::string> LocalApiServer::Targets() const {
    const std::lock_guard lock(data_->mutex);
    return data_->targets;
}

std::vector<std::string> LocalApiServer::UserAgents() const {
    const std::lock_guard lock(data_->mutex);
    return data_->userAgents;
}

}  // namespace marrowick::test
