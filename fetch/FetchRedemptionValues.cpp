// The pages of a month's records from the Fiscal Data API, checked and joined
// into one document.
#include "fetch/FetchRedemptionValues.h"

#include <nlohmann/json.hpp>

#include "fetch/FetchError.h"
#include "fetch/HttpSession.h"

namespace marrowick {
namespace {

// Key order kept, so the saved document reads as the API's answer does.
using Json = nlohmann::ordered_json;

constexpr std::string_view kDataSetPath = "/v2/accounting/od/sb_value";

std::string DataSetUrl(const FetchOptions& options) {
    std::string base = options.apiBase;
    while (base.ends_with('/')) base.pop_back();
    return base + std::string(kDataSetPath);
}

[[noreturn]] void NotTheDataSet() {
    throw FetchError("The server's answer is not the Savings Bonds Value Files data set");
}

// The API's own words on a failed request: {"error": ..., "message": ...}.
std::string ApiErrorText(const std::string& body) {
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object()) return {};
    std::string text;
    for (const char* key : {"error", "message"}) {
        const auto field = answer.find(key);
        if (field == answer.end() || !field->is_string()) continue;
        const std::string& part = field->get_ref<const std::string&>();
        if (part.empty()) continue;
        if (!text.empty()) text += text.ends_with('.') ? " " : ": ";
        text += part;
    }
    return text;
}

// One answer of the data set's endpoint: a JSON object with a "data" array
// and the total count in "meta". Anything else is refused.
Json GetPage(HttpSession& session, const std::string& url) {
    HttpAnswer answer = session.Get(url);
    if (answer.status != 200) {
        const std::string apiText = ApiErrorText(answer.body);
        throw FetchError("The server answered with HTTP status " + std::to_string(answer.status) +
                         (apiText.empty() ? "" : ": " + apiText));
    }
    Json page = Json::parse(answer.body, nullptr, false);
    if (!page.is_object()) NotTheDataSet();
    const auto data = page.find("data");
    const auto meta = page.find("meta");
    if (data == page.end() || !data->is_array() || meta == page.end() || !meta->is_object())
        NotTheDataSet();
    const auto total = meta->find("total-count");
    if (total == meta->end() || !total->is_number_unsigned()) NotTheDataSet();
    for (const Json& record : *data) {
        if (!record.is_object()) NotTheDataSet();
    }
    return page;
}

std::uint64_t TotalCount(const Json& page) {
    return page["meta"]["total-count"].get<std::uint64_t>();
}

[[noreturn]] void DoesNotAddUp(std::uint64_t announced, std::string_view what) {
    throw FetchError("The download does not add up: the server announced " +
                     std::to_string(announced) + " records " + std::string(what));
}

}  // namespace

bool IsRedemptionPeriod(std::string_view text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() != 7 || text[4] != '-') return false;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (!digit(i)) return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    return month >= 1 && month <= 12;
}

std::string LatestRedemptionPeriod(const FetchOptions& options) {
    HttpSession session(options);
    const Json page = GetPage(session, DataSetUrl(options) +
                                           "?fields=redemp_period&sort=-redemp_period"
                                           "&page%5Bsize%5D=1");
    const Json& data = page["data"];
    if (data.empty()) throw FetchError("The server publishes no savings bond values");
    const auto period = data[0].find("redemp_period");
    if (period == data[0].end() || !period->is_string() ||
        !IsRedemptionPeriod(period->get_ref<const std::string&>()))
        NotTheDataSet();
    return period->get<std::string>();
}

std::string FetchRedemptionValues(std::string_view period, const FetchOptions& options) {
    HttpSession session(options);
    const std::string query =
        DataSetUrl(options) + "?filter=redemp_period:eq:" + std::string(period) +
        "&page%5Bsize%5D=" + std::to_string(options.pageSize) + "&page%5Bnumber%5D=";
    Json meta;
    Json records = Json::array();
    std::uint64_t total = 0;
    for (std::uint64_t number = 1; number == 1 || records.size() < total; ++number) {
        Json page = GetPage(session, query + std::to_string(number));
        const std::uint64_t pageTotal = TotalCount(page);
        Json& data = page["data"];
        if (number == 1) {
            total = pageTotal;
            meta = std::move(page["meta"]);
            if (total == 0 && data.empty()) {
                throw FetchError("No savings bond values are published for " + std::string(period));
            }
        } else if (pageTotal != total) {
            DoesNotAddUp(total, "on its first page and " + std::to_string(pageTotal) + " on page " +
                                    std::to_string(number));
        }
        // A page without records before the total would ask forever.
        if (data.empty()) DoesNotAddUp(total, "and sent " + std::to_string(records.size()));
        for (Json& record : data) records.push_back(std::move(record));
        if (records.size() > total) {
            DoesNotAddUp(total, "and sent " + std::to_string(records.size()));
        }
        if (options.progress) options.progress(records.size(), total);
    }

    // One page holding the whole, as the API answers a page size that takes
    // them all: the export reader reads it as a whole download.
    const std::uint64_t count = records.size();
    meta["count"] = count;
    meta["total-count"] = count;
    meta["total-pages"] = 1;
    const std::string onePage = "&page%5Bnumber%5D=1&page%5Bsize%5D=" + std::to_string(count);
    Json whole;
    whole["data"] = std::move(records);
    whole["meta"] = std::move(meta);
    whole["links"] = Json{{"self", onePage},
                          {"first", onePage},
                          {"prev", nullptr},
                          {"next", nullptr},
                          {"last", onePage}};
    return whole.dump();
}

}  // namespace marrowick
