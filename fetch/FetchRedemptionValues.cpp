// The pages of a month's records from the Fiscal Data API, each read as a
// stream into the records alone, then checked as a whole.
#include "fetch/FetchRedemptionValues.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "conversion/JsonExportReader.h"
#include "download/DownloadInterface.h"
#include "fetch/FetchError.h"

namespace marrowick {
namespace {

// The API's error message is quoted up to this many bytes.
constexpr std::size_t kQuotedErrorLimit = 300;

[[noreturn]] void NotTheDataSet() {
    throw FetchError("The server's answer is not the Savings Bonds Value Files data set");
}

// `text` cut to `limit` bytes at most, never inside a UTF-8 sequence.
std::string Cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// The members "error" and "message" of an error answer's top object,
// nothing else kept.
class ErrorWords {
  public:
    using Json = nlohmann::json;
    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const std::string&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool string(std::string& text) {
        if (depth_ == 1 && key_ != nullptr) *key_ = Cut(text, kQuotedErrorLimit);
        return Value();
    }
    bool start_object(std::size_t) { return ++depth_ < kJsonDepthLimit; }
    bool start_array(std::size_t) { return ++depth_ < kJsonDepthLimit; }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& name) {
        key_ = depth_ != 1         ? nullptr
               : name == "error"   ? &error
               : name == "message" ? &message
                                   : nullptr;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    std::string error;
    std::string message;

  private:
    bool Value() {
        key_ = nullptr;
        return true;
    }
    bool Close() {
        --depth_;
        return Value();
    }
    std::size_t depth_ = 0;
    std::string* key_ = nullptr;
};

// The API's own words on a failed request: {"error": ..., "message": ...},
// cut to a readable length; none from a body too large to be such words.
std::string ApiErrorText(const std::string& body) {
    constexpr std::size_t kLargestErrorBody = std::size_t{2} << 20;
    if (body.size() > kLargestErrorBody) return {};
    ErrorWords words;
    if (!nlohmann::json::sax_parse(body.begin(), body.end(), &words)) return {};
    std::string text;
    for (const std::string* part : {&words.error, &words.message}) {
        if (part->empty()) continue;
        if (!text.empty()) text += text.ends_with('.') ? " " : ": ";
        text += *part;
    }
    return text;
}

// One answer of the data set's endpoint: a JSON object with a "data" array
// of records and the total count in "meta", read as a stream; each record
// goes to `record`. Anything else is refused.
JsonExportShape ReadPage(HttpSession& session, const std::string& url,
                         const std::function<void(const ExportCells&)>& record) {
    const HttpAnswer answer = session.Get(url);
    if (answer.status != 200) {
        const std::string apiText = ApiErrorText(answer.body);
        throw FetchError("The server answered with HTTP status " + std::to_string(answer.status) +
                         (apiText.empty() ? "" : ": " + apiText));
    }
    TextSource body(answer.body);
    JsonExportShape shape;
    try {
        shape = ReadJsonExport(body, answer.body.size() + 1, record);
    } catch (const JsonExportProblem& problem) {
        // A connection closed early where the server gave no length ends the
        // body where the JSON does not.
        if (problem.kind == JsonExportProblem::Kind::CutOff) {
            throw FetchError("The download was cut off: the server's answer ends after " +
                             std::to_string(answer.body.size()) + " bytes, inside its data");
        }
        NotTheDataSet();
    }
    if (!shape.hasData || !shape.totalCount) NotTheDataSet();
    return shape;
}

[[noreturn]] void DoesNotAddUp(std::uint64_t announced, std::string_view what) {
    throw FetchError("The download does not add up: the server announced " +
                     std::to_string(announced) + " records " + std::string(what));
}

bool IsDigits(const std::optional<std::string>& text) {
    return text && !text->empty() && text->size() <= 18 &&
           text->find_first_not_of("0123456789") == std::string::npos;
}

// A record's period as its own year and month fields give it, when they are
// as the data set writes them; nothing otherwise (the conversion names the
// field).
std::optional<Period> OwnPeriod(const ExportCells& cells) {
    if (!IsDigits(cells[kRedemptionYear]) || cells[kRedemptionYear]->size() != 4 ||
        !IsDigits(cells[kRedemptionMonth]) || cells[kRedemptionMonth]->size() > 2)
        return std::nullopt;
    const int month = std::stoi(*cells[kRedemptionMonth]);
    if (month < 1 || month > 12) return std::nullopt;
    return Period(std::stoi(*cells[kRedemptionYear]), month);
}

// The one period of the first record of an answer sorted by `sort`.
Period EndPeriod(HttpSession& session, const char* sort) {
    std::optional<std::string> period;
    bool first = true;
    ReadPage(session,
             DataSetUrl(session.Options().apiBase,
                        std::string("fields=redemp_period&sort=") + sort + "&page%5Bsize%5D=1"),
             [&](const ExportCells& cells) {
                 if (first) period = cells[kPeriod];
                 first = false;
             });
    if (first) throw FetchError("The server publishes no savings bond values");
    const std::optional<Period> parsed = Period::Parse(period.value_or(""));
    if (!parsed) NotTheDataSet();
    return *parsed;
}

// The filter of the months from `first` to `last` (either open), ready to go
// before the rest of a query.
std::string Filter(const std::optional<Period>& first, const std::optional<Period>& last) {
    if (first && last && *first == *last) return "filter=redemp_period:eq:" + first->Text() + "&";
    std::string filter;
    if (first) filter += "redemp_period:gte:" + first->Text();
    if (last) filter += (filter.empty() ? "" : ",") + ("redemp_period:lte:" + last->Text());
    return filter.empty() ? std::string() : "filter=" + filter + "&";
}

// "2023-03", or "2023-03 to 2023-06".
std::string MonthsText(Period first, Period last) {
    return first == last ? first.Text() : first.Text() + " to " + last.Text();
}

// Every record of the months from `first` to `last` (either open), page by
// page, in the data set's own order; none where none is published, when
// `noneIsFine`.
FetchedValues FetchPages(const std::optional<Period>& first, const std::optional<Period>& last,
                         const PeriodRange& asked, HttpSession& session, bool noneIsFine = false) {
    const FetchOptions& options = session.Options();
    // The data set's own order, so that pages split one order and no record
    // falls between two of them.
    const std::string query =
        Filter(first, last) +
        "sort=redemp_period,src_line_nbr&page%5Bsize%5D=" + std::to_string(options.pageSize) +
        "&page%5Bnumber%5D=";
    FetchedValues values;
    std::uint64_t total = 0;
    std::uint64_t onThisPage = 0;
    const auto record = [&](const ExportCells& cells) {
        const std::optional<Period> filed = Period::Parse(cells[kPeriod].value_or(""));
        if (!filed || !IsDigits(cells[kLineNumber])) NotTheDataSet();
        const std::optional<Period> own = OwnPeriod(cells);
        const auto wanted = [&](Period period) {
            return (!first || period >= *first) && (!last || period <= *last);
        };
        if (!wanted(*filed) || (own && *own != *filed)) {
            throw FetchError("The server sent values for " +
                             (!wanted(*filed) ? filed : own)->Text() +
                             ", which were not asked for");
        }
        // Refused as it comes, not kept: a page of millions would fill memory.
        if (++onThisPage > options.pageSize) {
            throw FetchError("The server sent more than " + std::to_string(options.pageSize) +
                             " records on one page, more than were asked for");
        }
        // Records beyond the total of the first page are refused as they
        // come, not kept.
        if (values.Size() == total) DoesNotAddUp(total, "and sent more");
        values.Add(cells);
    };
    for (std::uint64_t number = 1; number == 1 || values.Size() < total; ++number) {
        if (number > options.maxPages) {
            throw FetchError("The server's answer needs more than " +
                             std::to_string(options.maxPages) +
                             " pages; it sends too few records a page");
        }
        const std::size_t before = values.Size();
        onThisPage = 0;
        if (number == 1) total = UINT64_MAX;
        const JsonExportShape page =
            ReadPage(session, DataSetUrl(options.apiBase, query + std::to_string(number)), record);
        const std::uint64_t pageTotal = *page.totalCount;
        if (number == 1) {
            total = pageTotal;
            if (total == 0 && values.Size() == 0 && noneIsFine) return values;
            if (total == 0 && values.Size() == 0) {
                if (!asked.first && !asked.last) {
                    throw FetchError("The server publishes no savings bond values");
                }
                throw FetchError("No savings bond values are published " +
                                 std::string(asked.first == asked.last ? "for " : "from ") +
                                 asked.Text());
            }
            // More than the pages allowed can hold is no answer to wait for.
            if (total > options.maxPages * options.pageSize) {
                throw FetchError("The server announced " + std::to_string(total) +
                                 " records, more than " + std::to_string(options.maxPages) +
                                 " pages of " + std::to_string(options.pageSize) + " hold");
            }
            if (page.totalPages && *page.totalPages > options.maxPages) {
                throw FetchError("The server's answer needs more than " +
                                 std::to_string(options.maxPages) +
                                 " pages; it sends too few records a page");
            }
        } else if (pageTotal != total) {
            DoesNotAddUp(total, "on its first page and " + std::to_string(pageTotal) + " on page " +
                                    std::to_string(number));
        }
        // A page without records before the total would ask forever.
        if (values.Size() == before)
            DoesNotAddUp(total, "and sent " + std::to_string(values.Size()));
        if (values.Size() > total) DoesNotAddUp(total, "and sent " + std::to_string(values.Size()));
        if (options.progress) options.progress(values.Size(), total);
    }

    values.Sort();
    // A page sent twice (and another never) keeps the count and hides in the
    // order: the same period, series and issue year come twice.
    std::unordered_set<std::string> seen;
    std::string key;
    for (std::size_t i = 0; i < values.Size(); ++i) {
        const std::string_view period = values.Cell(i, kPeriod).value_or("");
        const std::string_view series = values.Cell(i, kSeries).value_or("");
        const std::string_view issueYear = values.Cell(i, kIssueYear).value_or("");
        key.assign(period).append(1, '\n').append(series).append(1, '\n').append(issueYear);
        if (!seen.insert(key).second) {
            throw FetchError("The server sent the values of series " + std::string(series) +
                             " issued in " + std::string(issueYear) + " for " +
                             std::string(period) + " twice");
        }
    }
    return values;
}

[[noreturn]] void MonthMissing(Period month) {
    throw FetchError("The server sent no values for " + month.Text() +
                     ", though it publishes the months around it; download it again later");
}

}  // namespace

Period NewestRedemptionPeriod(HttpSession& session) {
    const Period newest = EndPeriod(session, "-redemp_period");
    // The Treasury publishes six months ahead: a month after that is no
    // month of its data.
    if (newest > Period::LatestPublishable()) {
        throw FetchError("The server says it publishes values of " + newest.Text() +
                         ", more than six months after this month (" + Period::Current().Text() +
                         "); it is not the Treasury's data");
    }
    return newest;
}

Period OldestRedemptionPeriod(HttpSession& session) { return EndPeriod(session, "redemp_period"); }

FetchedValues FetchRedemptionValues(const PeriodRange& range, HttpSession& session,
                                    const FetchNotices& notices) {
    const auto tell = [&](const PeriodRange& months) {
        if (notices.fetching) notices.fetching(months.Text());
    };
    // One month asked for by name: its records, or none published.
    if (range.first && range.last && *range.first == *range.last) {
        FetchedValues values = FetchPages(range.first, range.last, range, session);
        // What no honest server sends: values of a month the Treasury has
        // not published yet.
        if (*range.first > Period::LatestPublishable()) {
            throw FetchError("The server sent values for " + range.Text() +
                             ", more than six months after this month (" +
                             Period::Current().Text() + "); it is not the Treasury's data");
        }
        return values;
    }
    const Period newest = NewestRedemptionPeriod(session);
    if (range.latest) {
        tell(PeriodRange::Between(newest, newest));
        return FetchPages(newest, newest, PeriodRange::Between(newest, newest), session);
    }
    // Nothing after the newest month: a server that sends such records is
    // refused as sending what was not asked for.
    const Period last = range.last ? std::min(*range.last, newest) : newest;
    if (range.first && *range.first > last) {
        throw FetchError("No savings bond values are published from " + range.Text() +
                         "; the newest month published is " + newest.Text());
    }
    tell(PeriodRange::Between(range.first, last));
    FetchedValues values = FetchPages(range.first, last, range, session);

    const std::vector<Period> periods = values.Periods();
    for (std::size_t i = 1; i < periods.size(); ++i) {
        if (periods[i] != periods[i - 1].Next()) MonthMissing(periods[i - 1].Next());
    }
    if (periods.back() < last) MonthMissing(periods.back().Next());
    // Months asked for before the first the answer holds: not published yet
    // then, or missing.
    if (range.first && periods.front() > *range.first) {
        // Held against the records: a server that names a later first
        // month than it sent is not believed.
        const Period oldest = std::min(OldestRedemptionPeriod(session), periods.front());
        if (oldest <= *range.first) MonthMissing(*range.first);
        if (periods.front() > oldest) MonthMissing(oldest);
        if (notices.warning) {
            notices.warning("The server publishes no values before " + oldest.Text() +
                            "; the price list leaves out " +
                            MonthsText(*range.first, oldest.Previous()));
        }
    }
    if (range.last && *range.last > newest && notices.warning) {
        notices.warning("The server publishes no values after " + newest.Text() +
                        " yet; the price list leaves out " +
                        MonthsText(newest.Next(), *range.last));
    }
    return values;
}

FetchedValues FetchValuationValues(const PeriodRange& range, HttpSession& session,
                                   const FetchNotices& notices, Period& valued) {
    valued = range.latest ? NewestRedemptionPeriod(session) : range.first.value_or(Period(2000, 1));
    const PeriodRange month = PeriodRange::Between(valued, valued);
    if (notices.fetching) notices.fetching(month.Text());
    FetchedValues values = FetchPages(valued, valued, month, session);
    const Period december(valued.Year() - 1, 12);
    // Not published before the data set's first month: the valuation then
    // goes without the year's interest, and says so.
    const FetchedValues before =
        FetchPages(december, december, PeriodRange::Between(december, december), session, true);
    for (std::size_t i = 0; i < before.Size(); ++i) values.Add(before.At(i));
    values.Sort();
    return values;
}

}  // namespace marrowick
