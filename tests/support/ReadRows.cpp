// What the value-file reader yields, row by row, without pricing.
#include "tests/support/ReadRows.h"

#include "conversion/Failures.h"
#include "conversion/PendingIoCode.h"
#include "conversion/ValueFileReader.h"

namespace marrowick::test {

std::string Visible(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\r')
            shown += "<CR>";
        else if (c == '\n')
            shown += "<LF>";
        else if (c == '\t')
            shown += "<TAB>";
        else
            shown += c;
    }
    return shown;
}

std::vector<std::string> ReadRows(ByteSource& source) {
    PendingIoCode pending;
    ValueFileReader reader(source, pending);
    RedemptionRecord record;
    std::vector<std::string> rows;
    try {
        while (rows.size() < 1000) {
            const bool atEnd = reader.AtEndOfData();
            pending.Check();
            if (atEnd) break;
            reader.ReadRecordHead(record);
            std::string row = record.seriesText + "|" + record.valueYear + "|" + record.valueMonth +
                              "|" + record.issueYear + "|";
            for (int month = 1; month <= 12; ++month) {
                row += month > 1 ? " " : "";
                row += reader.ReadMonthValue(record, month);
            }
            rows.push_back(Visible(row));
        }
    } catch (const ConversionFailure& failure) {
        // A failed read, or a row cut short by the end of the data or its line end.
        rows.push_back(failure.Message());
    }
    return rows;
}

}  // namespace marrowick::test
