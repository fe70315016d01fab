// The value rows a run reads, held in memory.
#include "conversion/ValueRows.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "conversion/Failures.h"
#include "conversion/FiscalDataExport.h"
#include "conversion/PendingIoCode.h"
#include "conversion/PriceLines.h"
#include "conversion/RedemptionRecord.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {
namespace {

constexpr std::size_t kLoadedRowsLimit = std::size_t{256} << 20;

}  // namespace

std::string LoadValueRows(const std::string& path, FileSystem& files) {
    PendingIoCode pending;
    FileHandle handle = 0;
    pending.Record(files.OpenForReading(path, handle));
    pending.Check();
    InputFile file(files, handle);
    std::string text;
    FileByteSource bytes(files, file.Handle());
    const std::unique_ptr<ValueSource> rows = RecognizeValueFile(bytes);
    // Not cleared: every read fills what it reports.
    std::array<char, std::size_t{64} * 1024> piece;
    for (;;) {
        std::size_t count = 0;
        pending.Record(rows->Read(piece.data(), piece.size(), count));
        pending.Check();
        if (count == 0) break;
        text.append(piece.data(), count);
        // The whole history is a few MiB of rows; a file of more is not
        // kept in memory.
        if (text.size() > kLoadedRowsLimit) {
            throw ConversionFailure(
                "These values are larger than 256 MiB, more than the whole history of the "
                "Savings Bonds Value Files data set");
        }
    }
    rows->CheckComplete();
    pending.Record(file.Close());
    pending.Check();
    return text;
}

std::unique_ptr<ValueSource> StoredRows(const std::string& rows) {
    return std::make_unique<TextSource>(rows);
}

namespace {

// A classic row's value month as its bytes 2 to 7 give it ("202106"); empty
// for a line too short to hold one.
std::string_view MonthKey(std::string_view line) {
    return line.size() >= 7 ? line.substr(1, 6) : std::string_view();
}

// The lines of rows as they stand, each with its line end; the data ends at
// a Ctrl-Z, as a run's reader ends it.
std::vector<std::string_view> RowLines(std::string_view rows) {
    rows = rows.substr(0, rows.find('\x1A'));
    std::vector<std::string_view> lines;
    while (!rows.empty()) {
        const std::size_t end = rows.find('\n');
        const std::size_t length = end == std::string_view::npos ? rows.size() : end + 1;
        lines.push_back(rows.substr(0, length));
        rows.remove_prefix(length);
    }
    return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string JoinValueRows(const std::vector<std::string>& rows,
                          const std::vector<std::string>& names) {
    if (rows.size() == 1) return rows.front();
    // Each value month's lines, sorted, and the file that gave them first.
    std::map<std::string, std::pair<std::vector<std::string_view>, std::size_t>> given;
    std::string joined;
    for (std::size_t file = 0; file < rows.size(); ++file) {
        std::map<std::string, std::vector<std::string_view>> months;
        const std::vector<std::string_view> lines = RowLines(rows[file]);
        for (const std::string_view line : lines) {
            months[std::string(MonthKey(line))].push_back(WithoutLineEnd(line));
        }
        for (auto& [key, monthLines] : months) {
            std::sort(monthLines.begin(), monthLines.end());
            if (key.empty()) continue;
            const auto [earlier, added] = given.try_emplace(key, monthLines, file);
            if (added || earlier->second.first == monthLines) continue;
            const std::string month = key.substr(4, 2) + "/" + key.substr(0, 4);
            throw ConversionFailure("The values of " + month + " differ between " +
                                        names[earlier->second.second] + " and " + names[file] +
                                        "; give each month once",
                                    MessageEncoding::Utf8);
        }
        for (const std::string_view line : lines) {
            const std::string key(MonthKey(line));
            if (!key.empty() && given.at(key).second != file) continue;
            joined += line;
            if (!line.ends_with('\n')) joined += "\r\n";
        }
    }
    return joined;
}

std::string LoadJoinedValueRows(const std::vector<std::string>& paths, FileSystem& files) {
    std::vector<std::string> rows;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        rows.push_back(LoadValueRows(path, files));
        names.push_back(path.empty() ? "standard input" : path);
    }
    return JoinValueRows(rows, names);
}

bool HoldsValueRows(const std::string& head) {
    // An export names the data set's fields before its first record; its
    // head alone is no whole export to read.
    if (head.find("redemp_period") != std::string::npos &&
        head.find("issue_jan_amt") != std::string::npos) {
        return true;
    }
    try {
        TextSource bytes(head);
        const std::unique_ptr<ValueSource> rows = RecognizeValueFile(bytes);
        PendingIoCode pending;
        ValueFileReader reader(*rows, pending);
        if (reader.AtEndOfData()) return false;
        RedemptionRecord record;
        reader.ReadRecordHead(record);
        if (record.seriesLetter == '\r' || record.seriesLetter == '\n') return false;
        CheckRowHead(record, 1);
        return std::string_view("EINS").find(record.seriesLetter) != std::string_view::npos;
    } catch (...) {
        return false;
    }
}

}  // namespace marrowick
