// The twelve price lines of a row.
#include "conversion/PriceLines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/CopyShort.h"
#include "conversion/Price.h"

namespace marrowick {

namespace {

char* Put(char* out, std::string_view text) { return CopyShort(out, text.data(), text.size()); }

// Put, for the parts of a row's lines put together once a row: kept out of
// line, since twelve lines cost less than the room in the processor's code
// cache that the copies inlined there would take between write-outs.
[[gnu::noinline]] char* PutPart(char* out, std::string_view text) { return Put(out, text); }

// A line is the text before the symbol, the symbol, the text between the
// symbol and the price, the price and the text after it. Within a row only
// the symbol's two month digits and the price change.
struct LineParts {
    std::string beforeSymbol;
    std::string beforePrice;
    std::string afterPrice;
};

// Whether two texts are the same, compared in line: for the few bytes of a
// value month, a call of the library's compare costs more.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The rows of one value month share their parts: they are made again only
// when the month, the program or the namespace changes (kept per thread, as
// a window's download may convert while another run does).
const LineParts& PartsOf(const PriceListFormat& format, const RedemptionRecord& record) {
    struct Kept {
        bool made = false;
        PriceProgram program = PriceProgram::Quicken;
        std::string valueYear;
        std::string valueMonth;
        std::string gnuCashNamespace;
        LineParts parts;
    };
    thread_local Kept kept;
    if (kept.made && kept.program == format.program &&
        SameText(kept.valueMonth, record.valueMonth) &&
        SameText(kept.valueYear, record.valueYear) &&
        SameText(kept.gnuCashNamespace, format.gnuCashNamespace)) {
        return kept.parts;
    }
    kept.made = false;  // until every field below is the new month's
    const PriceProgramRow& row = RowOf(format.program);
    const auto expand = [&](std::string_view text) {
        return ExpandLineText(text, record.valueYear, record.valueMonth, format.gnuCashNamespace);
    };
    kept.parts = {expand(row.beforeSymbol), expand(row.beforePrice), expand(row.afterPrice)};
    kept.program = format.program;
    kept.valueYear = record.valueYear;
    kept.valueMonth = record.valueMonth;
    kept.gnuCashNamespace = format.gnuCashNamespace;
    kept.made = true;
    return kept.parts;
}

bool IsFourDigits(const std::string& text) {
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void RefuseHead(std::size_t line, const std::string& what) {
    throw ConversionFailure("Line " + std::to_string(line) + " of the value file " + what);
}

}  // namespace

void CheckRowHead(const RedemptionRecord& record, std::size_t line) {
    const char series = record.seriesLetter;
    if (series == '\r' || series == '\n') return;
    if (!((series >= 'A' && series <= 'Z') || (series >= '0' && series <= '9'))) {
        RefuseHead(line, "has the series '" + std::string(1, series) +
                             "', not a capital letter or a digit");
    }
    if (!IsFourDigits(record.valueYear)) {
        RefuseHead(line, "has '" + record.valueYear + "' for its value year, not four digits");
    }
    const std::string& month = record.valueMonth;
    const bool monthValid =
        month.size() == 2 && ((month[0] == '0' && month[1] >= '1' && month[1] <= '9') ||
                              (month[0] == '1' && month[1] >= '0' && month[1] <= '2'));
    if (!monthValid) {
        RefuseHead(line, "has '" + month + "' for its value month, not 01 to 12");
    }
    if (!IsFourDigits(record.issueYear)) {
        RefuseHead(line, "has '" + record.issueYear + "' for its issue year, not four digits");
    }
}

void WritePriceLines(PriceListWriter& output, const PriceListFormat& format,
                     const RedemptionRecord& record,
                     const std::array<std::string_view, 12>& monthPrices, PendingIoCode& pending,
                     unsigned months) {
    static constexpr std::string_view kMonthNumbers = "010203040506070809101112";
    // A line of short parts is assembled whole in the writer's buffer, which
    // writes out what fills it at once and keeps the rest of the line; any
    // other line is put together apart and handed over as one text. Either
    // way the writer writes out only when its buffer fills, wherever that
    // falls within the line, so the bytes and the writes are those of
    // handing it the symbol, the price and the date one by one.
    //
    // Everything before the price is the same in every line of the row but
    // the symbol's month digits: it is put at the front of the line once and
    // only those two digits change; the rest follows the price.
    const LineParts& parts = PartsOf(format, record);
    const std::size_t monthAt = parts.beforeSymbol.size() + record.issueYear.size();
    const std::string_view afterPrice = parts.afterPrice;
    const std::string_view lineEnd = output.LineEnd();
    const std::size_t lineCapacity = monthAt + 2 + record.seriesText.size() +
                                     parts.beforePrice.size() + kPriceTextCapacity +
                                     afterPrice.size();
    // Behind the line: the text after the price and the line end, for the
    // lines put together in the writer's buffer; any other line is put
    // together in `line` and handed over in two parts. A line of short parts
    // takes fixed-size copies of its head and its tail, which may run past
    // them: into the writer's room behind the line, and out of the room kept
    // behind the tail here.
    constexpr std::size_t kPartMove = 32;
    constexpr std::size_t kShortPrice = 16;
    static_assert(2 * kPartMove + kShortPrice <= PriceListWriter::kLineRoom);
    const std::size_t capacity =
        lineCapacity + std::max(afterPrice.size() + lineEnd.size(), kPartMove);

    // The reader's fields and each program's own text need at most 64 bytes
    // besides the price; a long GnuCash namespace or other callers' longer
    // fields take the heap.
    std::array<char, 448> shortLine;
    std::vector<char> longLine;
    char* line = shortLine.data();
    if (capacity > shortLine.size()) {
        longLine.resize(capacity);
        line = longLine.data();
    }
    char* const price =
        PutPart(PutPart(PutPart(PutPart(line, parts.beforeSymbol), record.issueYear) + 2,
                        record.seriesText),
                parts.beforePrice);
    const auto head = static_cast<std::size_t>(price - line);
    char* const tail = line + lineCapacity;
    const std::string_view tailText{
        tail, static_cast<std::size_t>(PutPart(PutPart(tail, afterPrice), lineEnd) - tail)};

    const bool shortParts = head <= kPartMove && tailText.size() <= kPartMove;
    for (std::size_t k = 0; k < 12; ++k) {
        if ((months & (1u << k)) == 0) continue;
        const std::string_view text = monthPrices[k];
        const std::size_t size = head + text.size() + tailText.size();
        if (shortParts && text.size() <= kShortPrice) [[likely]] {
            char* const room = output.LineRoom();
            std::memcpy(room, line, kPartMove);
            room[monthAt] = kMonthNumbers[2 * k];
            room[monthAt + 1] = kMonthNumbers[2 * k + 1];
            std::memcpy(Put(room + head, text), tail, kPartMove);
            output.TakeLine(size);
        } else {
            line[monthAt] = kMonthNumbers[2 * k];
            line[monthAt + 1] = kMonthNumbers[2 * k + 1];
            Put(Put(price, text), afterPrice);
            output.WriteText({line, size - lineEnd.size()});
            output.WriteLineEnd();
        }
        pending.Check();
    }
}

}  // namespace marrowick
