#pragma once

// HTTP GET requests over libcurl, with the timeouts and the one retry of a
// download.

#include <memory>
#include <string>

#include "fetch/FetchOptions.h"

namespace marrowick {

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// One connection's worth of requests (libcurl reuses the connection between
// pages). HTTPS is verified against the system's certificates, the usual
// proxy variables apply, and only http and https are spoken.
class HttpSession {
  public:
    explicit HttpSession(const FetchOptions& options);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The answer to a GET of `url`, whatever its status. A request that runs
    // out of time or is answered with a 5xx status is made once more after
    // the retry pause. Throws FetchError when no complete answer arrives.
    HttpAnswer Get(const std::string& url);

  private:
    struct Handle;
    const FetchOptions& options_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace marrowick
