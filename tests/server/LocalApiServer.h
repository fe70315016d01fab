#pragma once

// A stand-in for the Fiscal Data API on the loopback address, for the tests
// and the benchmarks: the records of the real 2023-05 answer (and of as many
// months before it as asked, made from it) page by page, in the order asked
// for or another, and the faults a test asks for, from an honest server's
// hiccups to a hostile server's tricks.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace marrowick::test {

class LocalApiServer {
  public:
    // What one request meets instead of its page.
    enum class Fault {
        None,
        ServerError,          // 500 with the API's error body
        NotFound,             // 404 with the API's error body
        CutOff,               // the page's first half, then the connection closes
        CutOffWithoutLength,  // the same with no length announced
        Hang,                 // no answer until the server stops
        Stall,                // the page's first half, then nothing until the server stops
        Slow,                 // the page after the pause SetPause names
        NotJson,              // a web page instead of the data set
        TotalChanges,         // the page announces one record more than the others
        RepeatFirstPage,      // the records of page 1 again, whatever page is asked for
        OtherMonth,           // the records are of 2021-01, whatever month is asked for
        HugeTotal,            // the page announces a billion records
        DeepValue,            // record 3's issue_jan_amt nested 100,000 arrays deep
        LargeMeta,            // "meta" also holds a million one-number arrays
        BareMeta,             // "meta" also holds a million empty arrays
        HostileError,         // 404 whose message drives a terminal and is 1 MiB long
        HostileRecord,        // record 3's issue_jan_amt holds ESC, BEL and NUL
        Redirect,             // 302 to the address SetRedirect names
        GzipBomb,             // a few KiB of gzip that unpack to 8 MiB (where zlib is)
        FutureMonth,          // the page also holds record 1 again as of 2099-12
        OversizedPage,        // the page holds every record asked for, whatever its size
        LaterOldest,          // the oldest month published is said to be two months later
        FarNewest,            // the newest month published is said to be 2099-12
    };
    static constexpr const char* kNotFoundMessage = "The requested resource could not be found.";

    // Plain HTTP, or HTTPS with the tests' own certificate for 127.0.0.1
    // (tests/data/tls; only where cpp-httplib is built with TLS).
    enum class Transport { Http, Https };
    static constexpr const char* kTestAuthority = MARROWICK_TEST_DATA_DIR "/tls/ca.pem";

    explicit LocalApiServer(Transport transport = Transport::Http);
    ~LocalApiServer();
    LocalApiServer(const LocalApiServer&) = delete;
    LocalApiServer& operator=(const LocalApiServer&) = delete;

    // The --api-base of this server.
    std::string ApiBase() const;
    // The records of the fixture, which the server serves for 2023-05.
    std::size_t RecordCount() const;
    // The server publishes this many months, the last 2023-05 (1 at first).
    void SetMonths(std::size_t months);
    // Every page comes in an order of its own, even when the data set's own
    // order is asked for.
    void SetIgnoresOrder(bool ignores);
    // The records of `period` are left out of every answer, though the
    // months before and after it are published.
    void SetMissingMonth(std::string period);

    // The server sends at most this many records a page, whatever is asked.
    void SetMaxPageSize(std::size_t size);
    // One fault per request, in order; the requests after them are answered.
    void SetFaults(std::vector<Fault> faults);
    // Every page announces this many records more (or fewer) than exist.
    void SetTotalCountOffset(int offset);
    // The pause of a Slow answer.
    void SetPause(std::chrono::milliseconds pause);
    // The Location of a Redirect answer.
    void SetRedirect(std::string location);

    // Answers without a fault are made once per target and then sent again
    // as made, so that a benchmark times the client rather than the server
    // (set before any other setting, which it would not notice).
    void SetKeepsAnswers(bool keeps);

    // The bytes of the bodies of every answer so far.
    std::size_t BytesSent() const;

    // The target (path and query) and User-Agent of every request so far.
    std::vector<std::string> Targets() const;
    std::vector<std::string> UserAgents() const;

  private:
    struct Data;
    std::unique_ptr<Data> data_;
    std::unique_ptr<httplib::Server> server_;
    Transport transport_;
    int port_ = 0;
    std::atomic<bool> listenEnded_ = false;
    std::thread thread_;
};

}  // namespace marrowick::test
