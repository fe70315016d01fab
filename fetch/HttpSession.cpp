// HTTP GET over libcurl: the options every request of a download shares, the
// failure messages, and the one retry.
#include "fetch/HttpSession.h"

#include <curl/curl.h>

#include <thread>

#include "fetch/FetchError.h"

namespace marrowick {
namespace {

// As much as the export reader takes in (a whole month is a few hundred KiB).
constexpr std::size_t kMaxAnswerBytes = std::size_t{256} << 20;

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* target) {
    Body& body = *static_cast<Body*>(target);
    const std::size_t bytes = size * count;
    if (body.bytes.size() + bytes > kMaxAnswerBytes) {
        body.tooLarge = true;
        return 0;  // ends the transfer
    }
    body.bytes.append(data, bytes);
    return bytes;
}

void InitialiseCurlOnce() {
    // Thread-safe once, before the first handle.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw FetchError(std::string("The download cannot start: ") +
                         curl_easy_strerror(initialised));
    }
}

}  // namespace

struct HttpSession::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

HttpSession::HttpSession(const FetchOptions& options)
    : options_(options), handle_(std::make_unique<Handle>()) {
    InitialiseCurlOnce();
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr) throw FetchError("The download cannot start: out of memory");
}

HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::Get(const std::string& url) {
    CURL* curl = handle_->curl;
    for (int attempt = 1;; ++attempt) {
        Body body;
        char reason[CURL_ERROR_SIZE] = "";
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Only the two web protocols, and a redirect only to HTTPS: the
        // address may come from the command line, and a redirect must not
        // take the download off an encrypted connection.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT,
                         "marrowick/" MARROWICK_VERSION " (marrowick-convert)");
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options_.connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
        // Timeouts without signals: the process may have other threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const bool retryable =
            result == CURLE_OPERATION_TIMEDOUT || (result == CURLE_OK && status >= 500);
        if (retryable && attempt == 1) {
            std::this_thread::sleep_for(options_.retryPause);
            continue;
        }
        if (result == CURLE_OK) return {status, std::move(body.bytes)};

        if (body.tooLarge) throw FetchError("The server's answer is larger than 256 MiB");
        const std::string why = reason[0] != '\0' ? reason : curl_easy_strerror(result);
        switch (result) {
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                throw FetchError("Cannot reach the server: " + why);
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
