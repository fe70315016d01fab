// HTTP GET over libcurl: the options every request of a download shares, the
// redirects it follows, the failure messages, the one retry and the bounds.
#include "fetch/HttpSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <new>
#include <optional>
#include <thread>

#include "fetch/FetchError.h"

namespace marrowick {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr std::string_view kDataSetPath = "/v2/accounting/od/sb_value";
// Redirects followed for one request.
constexpr int kMaxRedirects = 5;
// A server's address is quoted in a message up to this many bytes.
constexpr std::size_t kQuotedUrlLimit = 200;

struct Body {
    std::string bytes;
    std::size_t budget = 0;  // bytes that may still arrive
    bool overBudget = false;
    bool outOfMemory = false;
    // When a byte last arrived, and how long a request may go without one.
    Clock::time_point lastArrival = Clock::now();
    curl_off_t arrived = 0;
    milliseconds stallTimeout{0};
    bool stalled = false;
};

// libcurl calls it from C: nothing may leave it as an exception.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* target) {
    Body& body = *static_cast<Body*>(target);
    const std::size_t bytes = size * count;
    if (bytes > body.budget - body.bytes.size()) {
        body.overBudget = true;
        return 0;  // ends the transfer
    }
    try {
        body.bytes.append(data, bytes);
    } catch (const std::bad_alloc&) {
        body.outOfMemory = true;
        return 0;
    }
    return bytes;
}

// Called by libcurl while a request runs, about once a second when nothing
// arrives: ends a request that has received nothing for the stall time.
int WatchForStall(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Body& body = *static_cast<Body*>(target);
    const Clock::time_point now = Clock::now();
    if (received != body.arrived) {
        body.arrived = received;
        body.lastArrival = now;
    } else if (now - body.lastArrival >= body.stallTimeout) {
        body.stalled = true;
        return 1;  // ends the transfer
    }
    return 0;
}

void InitialiseCurlOnce() {
    // Thread-safe once, before the first handle.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw FetchError(std::string("The download cannot start: ") +
                         curl_easy_strerror(initialised));
    }
}

// The URL handle of libcurl's URL interface, released on every way out.
class Url {
  public:
    Url() : url_(curl_url()) {
        if (url_ == nullptr) throw std::bad_alloc();
    }
    ~Url() { curl_url_cleanup(url_); }
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    CURLUcode Set(CURLUPart part, const char* text, unsigned flags = 0) {
        return curl_url_set(url_, part, text, flags);
    }
    // The part's text, or nothing when the URL has no such part.
    std::optional<std::string> Get(CURLUPart part) const {
        char* text = nullptr;
        if (curl_url_get(url_, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
        std::string copy(text);
        curl_free(text);
        return copy;
    }

  private:
    CURLU* url_;
};

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `text` (libcurl's words on a failed request, which may quote its
// address) with the password of `url`, if it has one, written as "***".
std::string WithoutPassword(std::string text, const std::string& url) {
    Url parsed;
    if (parsed.Set(CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return text;
    const std::optional<std::string> password = parsed.Get(CURLUPART_PASSWORD);
    if (!password || password->empty()) return text;
    for (std::size_t at = text.find(*password); at != std::string::npos;
         at = text.find(*password, at + 3)) {
        text.replace(at, password->size(), "***");
    }
    return text;
}

// The multi handle that runs one transfer, so that it can be watched while
// it runs; released on every way out.
class Transfer {
  public:
    explicit Transfer(CURL* curl) : multi_(curl_multi_init()), curl_(curl) {
        if (multi_ == nullptr || curl_multi_add_handle(multi_, curl_) != CURLM_OK) {
            if (multi_ != nullptr) curl_multi_cleanup(multi_);
            throw std::bad_alloc();
        }
    }
    ~Transfer() {
        curl_multi_remove_handle(multi_, curl_);
        curl_multi_cleanup(multi_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Runs the transfer to its end, looking at `cancel` ten times a second.
    CURLcode Run(const std::atomic<bool>* cancel) {
        for (int running = 1;;) {
            if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_FAILED_INIT;
            if (running == 0) break;
            if (cancel != nullptr && cancel->load()) throw DownloadCancelled();
            if (curl_multi_poll(multi_, nullptr, 0, 100, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) return message->data.result;
        }
        return CURLE_FAILED_INIT;
    }

  private:
    CURLM* multi_;
    CURL* curl_;
};

// Waits `pause`, or less when the download is cancelled meanwhile.
void Pause(milliseconds pause, const std::atomic<bool>* cancel) {
    const Clock::time_point until = Clock::now() + pause;
    while (Clock::now() < until) {
        if (cancel != nullptr && cancel->load()) throw DownloadCancelled();
        std::this_thread::sleep_for(
            std::min(milliseconds(100), duration_cast<milliseconds>(until - Clock::now())));
    }
}

}  // namespace

std::string QuotedUrl(std::string_view url) {
    std::string text(url);
    // scheme://user:password@host...: the password never reaches a message.
    const std::size_t start = text.find("://");
    if (start != std::string::npos) {
        const std::size_t authorityEnd =
            std::min(text.find_first_of("/?#", start + 3), text.size());
        const std::size_t at = text.rfind('@', authorityEnd);
        if (at != std::string::npos && at > start) {
            const std::size_t colon = text.find(':', start + 3);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    if (text.size() > kQuotedUrlLimit) {
        std::size_t cut = kQuotedUrlLimit - 3;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    return text;
}

std::string ByteCountText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string DurationText(milliseconds duration) {
    const auto ms = duration.count();
    const auto count = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (ms % 60000 == 0 && ms >= 60000) return count(ms / 60000, "minute");
    if (ms % 1000 == 0 && ms >= 1000) return count(ms / 1000, "second");
    return std::to_string(ms) + " ms";
}

std::string DataSetUrl(std::string_view apiBase, std::string_view query) {
    const std::string base(apiBase);
    Url url;
    // Any scheme is parsed here, so that only the two below are let through.
    const std::optional<std::string> scheme =
        url.Set(CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
            ? url.Get(CURLUPART_SCHEME)
            : std::nullopt;
    if (scheme != "http" && scheme != "https") {
        throw FetchError("The API address is not an http:// or https:// address: " +
                         QuotedUrl(base));
    }
    std::string path = url.Get(CURLUPART_PATH).value_or("/");
    while (path.ends_with('/')) path.pop_back();
    // The endpoint's own address pasted as the API's stands for the API.
    if (path.ends_with(kDataSetPath)) path.resize(path.size() - kDataSetPath.size());
    path += kDataSetPath;
    const std::optional<std::string> ownQuery = url.Get(CURLUPART_QUERY);
    if (url.Set(CURLUPART_PATH, path.c_str()) != CURLUE_OK ||
        url.Set(CURLUPART_FRAGMENT, nullptr) != CURLUE_OK ||
        url.Set(CURLUPART_QUERY, nullptr) != CURLUE_OK) {
        throw FetchError("The API address is not an http:// or https:// address: " +
                         QuotedUrl(base));
    }
    // The query goes on as given, after any the address has of its own.
    return url.Get(CURLUPART_URL).value_or(std::string()) + "?" +
           (ownQuery ? *ownQuery + "&" : std::string()) + std::string(query);
}

struct HttpSession::Handle {
    CURL* curl = nullptr;
    // Lives as long as the handle that writes into it.
    char reason[CURL_ERROR_SIZE] = "";
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }

    // Sets an option that a safe download needs; a libcurl that refuses one
    // (too old, or built without it) is not used.
    template <typename Value>
    void Set(CURLoption option, Value value, const char* name) {
        const CURLcode result = curl_easy_setopt(curl, option, value);
        if (result != CURLE_OK) {
            throw FetchError(std::string("The download cannot start: this libcurl (") +
                             curl_version_info(CURLVERSION_NOW)->version + ") refuses " + name +
                             ": " + curl_easy_strerror(result));
        }
    }
};

HttpSession::HttpSession(const FetchOptions& options)
    : options_(options), handle_(std::make_unique<Handle>()), started_(Clock::now()) {
    InitialiseCurlOnce();
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr) throw FetchError("The download cannot start: out of memory");
}

HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::Get(const std::string& url) {
    std::string target = url;
    for (int redirects = 0;; ++redirects) {
        HttpAnswer answer = Request(target);
        if (!IsRedirect(answer.status)) return answer;
        char* location = nullptr;
        curl_easy_getinfo(handle_->curl, CURLINFO_REDIRECT_URL, &location);
        if (location == nullptr) return answer;
        const std::string next(location);
        // Only to an encrypted address: a redirect must not take the
        // download off HTTPS, nor to another protocol.
        Url parsed;
        const std::optional<std::string> scheme =
            parsed.Set(CURLUPART_URL, next.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
                ? parsed.Get(CURLUPART_SCHEME)
                : std::nullopt;
        if (scheme != "https") {
            // Said as what it is: a plain web address, another protocol, or
            // no address at all.
            if (!scheme) {
                throw FetchError(
                    "The server redirected the download to something that is not a web "
                    "address, which is refused: " +
                    QuotedUrl(next));
            }
            if (*scheme == "http") {
                throw FetchError(
                    "The server redirected the download to an unencrypted address, which is "
                    "refused: " +
                    QuotedUrl(next));
            }
            throw FetchError("The server redirected the download to a " + *scheme +
                             ": address, which is refused: " + QuotedUrl(next));
        }
        if (redirects == kMaxRedirects) {
            throw FetchError("The server redirected the download more than " +
                             std::to_string(kMaxRedirects) + " times");
        }
        target = next;
    }
}

HttpAnswer HttpSession::Request(const std::string& url) {
    Handle& handle = *handle_;
    CURL* curl = handle.curl;
    const auto remaining = [&] {
        return options_.deadline - duration_cast<milliseconds>(Clock::now() - started_);
    };
    const auto pastDeadline = [&] {
        return FetchError("The download took longer than " + DurationText(options_.deadline) +
                          " and was stopped");
    };
    for (int attempt = 1;; ++attempt) {
        const milliseconds left = remaining();
        if (left <= milliseconds(0)) throw pastDeadline();
        const milliseconds timeout = std::min(options_.timeout, left);

        Body body;
        body.budget = options_.maxBytes - std::min(bytes_, options_.maxBytes);
        handle.reason[0] = '\0';
        curl_easy_reset(curl);
        handle.Set(CURLOPT_ERRORBUFFER, handle.reason, "CURLOPT_ERRORBUFFER");
        handle.Set(CURLOPT_URL, url.c_str(), "CURLOPT_URL");
        // Only the two web protocols: the address may come from the command
        // line. Redirects are followed above, where their target is checked.
        handle.Set(CURLOPT_PROTOCOLS_STR, "http,https", "CURLOPT_PROTOCOLS_STR");
        handle.Set(CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
        handle.Set(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
        handle.Set(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
        if (!options_.caFile.empty()) {
            handle.Set(CURLOPT_CAINFO, options_.caFile.c_str(), "CURLOPT_CAINFO");
        }
        handle.Set(CURLOPT_USERAGENT, "marrowick/" MARROWICK_VERSION " (marrowick-convert)",
                   "CURLOPT_USERAGENT");
        handle.Set(CURLOPT_ACCEPT_ENCODING, "", "CURLOPT_ACCEPT_ENCODING");
        handle.Set(CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(options_.connectTimeout, timeout).count()),
                   "CURLOPT_CONNECTTIMEOUT_MS");
        handle.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()), "CURLOPT_TIMEOUT_MS");
        // A request that receives nothing for the stall time ends.
        body.stallTimeout = options_.stallTimeout;
        handle.Set(CURLOPT_XFERINFOFUNCTION, WatchForStall, "CURLOPT_XFERINFOFUNCTION");
        handle.Set(CURLOPT_XFERINFODATA, &body, "CURLOPT_XFERINFODATA");
        handle.Set(CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS");
        // Timeouts without signals: the process may have other threads.
        handle.Set(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
        handle.Set(CURLOPT_WRITEFUNCTION, AppendToBody, "CURLOPT_WRITEFUNCTION");
        handle.Set(CURLOPT_WRITEDATA, &body, "CURLOPT_WRITEDATA");

        const CURLcode result = Transfer(curl).Run(options_.cancel);
        if (body.outOfMemory) throw std::bad_alloc();
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const bool timedOut = result == CURLE_OPERATION_TIMEDOUT || body.stalled;
        if (timedOut && remaining() <= milliseconds(0)) throw pastDeadline();
        const bool retryable = timedOut || (result == CURLE_OK && status >= 500);
        if (retryable && attempt == 1) {
            Pause(std::min(options_.retryPause, std::max(remaining(), milliseconds(0))),
                  options_.cancel);
            continue;
        }
        if (result == CURLE_OK) {
            bytes_ += body.bytes.size();
            return {status, std::move(body.bytes)};
        }

        if (body.overBudget) {
            throw FetchError("The server's answers are larger than " +
                             ByteCountText(options_.maxBytes) + " together");
        }
        const std::string why = WithoutPassword(
            handle.reason[0] != '\0' ? handle.reason : curl_easy_strerror(result), url);
        switch (result) {
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                throw FetchError("Cannot reach the server: " + why);
            case CURLE_ABORTED_BY_CALLBACK:
                if (body.stalled) {
                    throw FetchError("The server stopped sending: nothing arrived for " +
                                     DurationText(options_.stallTimeout));
                }
                throw FetchError("The download failed: " + why);
            case CURLE_OPERATION_TIMEDOUT:
                throw FetchError("The server did not answer in time: " + why);
            case CURLE_PARTIAL_FILE:
                throw FetchError("The download was cut off: " + why);
            default:
                throw FetchError("The download failed: " + why);
        }
    }
}

}  // namespace marrowick
