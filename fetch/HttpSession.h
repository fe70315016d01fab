#pragma once

// HTTP GET requests over libcurl, with the timeouts, the one retry and the
// bounds of a whole download.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "download/DownloadInterface.h"

namespace marrowick {

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// The address of the data set's endpoint below `apiBase` with `query`
// (already encoded) after any query the base has; its fragment is dropped.
// A base that already ends in the endpoint's path stands for the API above
// it. Throws FetchError when `apiBase` is not an http:// or https:// address.
std::string DataSetUrl(std::string_view apiBase, std::string_view query);

// `url` as a message quotes it: a password in it written as "***", and cut
// to a readable length.
std::string QuotedUrl(std::string_view url);

// One download's requests (libcurl reuses the connection between pages).
// HTTPS is verified against the system's certificates, the usual proxy
// variables apply, only http and https are spoken, and a redirect is
// followed only to https. The session's deadline and byte budget cover every
// request made through it.
class HttpSession {
  public:
    // Throws FetchError when libcurl cannot start or lacks what a safe
    // download needs. The session keeps its own copy of `options`.
    explicit HttpSession(const FetchOptions& options);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    const FetchOptions& Options() const noexcept { return options_; }

    // The answer to a GET of `url`, whatever its status. A request that runs
    // out of time or stalls, or is answered with a 5xx status, is made once
    // more after the retry pause. Throws FetchError when no complete answer
    // arrives, when the answers together pass the byte budget, or when the
    // download passes its deadline.
    HttpAnswer Get(const std::string& url);

  private:
    struct Handle;
    HttpAnswer Request(const std::string& url);

    FetchOptions options_;
    std::unique_ptr<Handle> handle_;
    std::chrono::steady_clock::time_point started_;
    std::size_t bytes_ = 0;
};

// "15 minutes", "60 seconds", "300 ms": a bound as its message names it.
std::string DurationText(std::chrono::milliseconds duration);
// "256 MiB", "1000 bytes".
std::string ByteCountText(std::size_t bytes);

}  // namespace marrowick
