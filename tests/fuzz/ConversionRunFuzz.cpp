// Whole conversion runs over a fuzzed value file (classic, or a Fiscal Data
// export) and base-unit text, through the in-memory host. The input:
//   byte 0     bit 0: the output is a character device; bits 1-7: the host
//              hands out at most that number + 1 bytes per read
//   bytes 1-2  the operation made to fail, little-endian, counted from 1
//              (0: none)
//   byte 3     its error code - 1
//   byte 4     the base unit's length (mod 16), then the base unit
//   the rest   the value file
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/FiscalDataExport.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ReferenceIntegerText.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick::test {
namespace {

using Op = MemoryFileSystem::Op;

constexpr char kCr = '\r';
constexpr char kCtrlZ = 26;
// More than any block the reader asks for.
constexpr std::size_t kWholeBlocks = std::size_t{1} << 20;

struct Outcome {
    std::optional<std::string> message;
    bool exportError = false;  // a bad record of a Fiscal Data export
    MemoryFileSystem files;
};

Outcome Run(std::string_view input, std::string_view baseUnit, std::size_t readLimit,
            bool characterDevice, std::optional<MemoryFileSystem::Fault> fault) {
    Outcome outcome;
    outcome.files.input = std::string(input);
    outcome.files.readLimit = readLimit;
    outcome.files.characterDevice = characterDevice;
    outcome.files.fault = fault;
    try {
        ConvertValueFile("values.asc", "prices.csv", baseUnit, outcome.files);
    } catch (const ConversionFailure& failure) {
        outcome.message = failure.Message();
        outcome.exportError = dynamic_cast<const ExportError*>(&failure) != nullptr;
    }
    Require(outcome.files.openFiles == 0, "a run left a file open");
    return outcome;
}

// The length of the price text at the front of `text`
// (-?[0-9]{1,5}\.[0-9]{6}), or 0 when there is none.
std::size_t PriceTextLength(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const auto isDigit = [&text](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    const std::size_t firstDigit = i;
    while (isDigit(i)) ++i;
    if (i == firstDigit || i - firstDigit > 5 || i >= text.size() || text[i] != '.') return 0;
    for (std::size_t k = 1; k <= 6; ++k) {
        if (!isDigit(i + k)) return 0;
    }
    return i + 7;
}

// Takes `count` bytes of the copied fields off the front of `rest`; they
// never hold a CR or a Ctrl-Z.
std::string_view TakeField(std::string_view& rest, std::size_t count) {
    Require(rest.size() >= count, "a price line cut short");
    const std::string_view field = rest.substr(0, count);
    Require(
        field.find(kCr) == std::string_view::npos && field.find(kCtrlZ) == std::string_view::npos,
        "a CR or Ctrl-Z in a field copied from the value file");
    rest.remove_prefix(count);
    return field;
}

void TakeText(std::string_view& rest, std::string_view text, const char* what) {
    Require(rest.starts_with(text), what);
    rest.remove_prefix(text.size());
}

// The output is whole rows: groups of twelve lines for issue months 01 to 12
// with one issue year, series and date, each line ending in CR LF. The lines
// are read by their layout, not split at CRs. A blank line is a row of its
// own that never converts, so no series is a CR or an LF.
void CheckWholeRows(std::string_view rest) {
    while (!rest.empty()) {
        std::string_view issueYear;
        std::string_view series;
        std::string_view valueMonth;
        std::string_view valueYear;
        for (int month = 1; month <= 12; ++month) {
            const std::string_view lineIssueYear = TakeField(rest, 4);
            TakeText(rest, (month < 10 ? "0" : "") + std::to_string(month),
                     "month numbers not 01 to 12 in order, or a row cut short");
            const std::size_t seriesLength = rest.starts_with("EE,") ? 2 : 1;
            Require(rest.size() >= seriesLength && !rest.starts_with(kCtrlZ), "no series");
            const std::string_view lineSeries = rest.substr(0, seriesLength);
            Require(lineSeries != "\r" && lineSeries != "\n", "a line end as the series");
            rest.remove_prefix(seriesLength);
            TakeText(rest, ", ", "no separator after the symbol");
            const std::size_t priceLength = PriceTextLength(rest);
            Require(priceLength != 0, "a price text of the wrong shape");
            rest.remove_prefix(priceLength);
            TakeText(rest, ", ", "no separator after the price");
            const std::string_view lineValueMonth = TakeField(rest, 2);
            TakeText(rest, "/", "no slash in the date");
            const std::string_view lineValueYear = TakeField(rest, 4);
            TakeText(rest, "\r\n", "a line that does not end in CR LF");
            if (month == 1) {
                issueYear = lineIssueYear;
                series = lineSeries;
                valueMonth = lineValueMonth;
                valueYear = lineValueYear;
            }
            Require(lineIssueYear == issueYear && lineSeries == series &&
                        lineValueMonth == valueMonth && lineValueYear == valueYear,
                    "the lines of one row differ in issue year, series or date");
        }
    }
}

// A series byte and the ten digits of a row's years and month open the first
// line (which ends at a CR, an LF or a Ctrl-Z).
bool BeginsLikeARow(std::string_view input) {
    const std::string_view line = input.substr(0, input.find_first_of("\r\n\x1a"));
    return line.size() >= 11 &&
           line.substr(1, 10).find_first_not_of("0123456789") == std::string_view::npos;
}

// The first byte after a byte-order mark and blanks (within 8 KiB) is "{" or
// "[": the input is JSON, never a value file.
bool BeginsAsJson(std::string_view input) {
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
    const std::size_t first = input.substr(0, 8 * 1024 + 1).find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (input[first] == '{' || input[first] == '[');
}

// A run without host failures fails only on the base unit, a month value, a
// file whose data ends inside a row, or a line that ends inside a field.
void CheckRunMessage(const std::string& message, std::string_view baseUnit) {
    if (message == TruncatedFileError().Message()) return;
    if (message.starts_with("Line ") &&
        message.ends_with(" of the value file ends inside a field; download it again")) {
        return;
    }
    const auto base = ReferenceIntegerText(baseUnit);
    if (!base) {
        Require(message == IntegerTextMessage(baseUnit), "a bad base unit not named");
        return;
    }
    if (message == "Floating point division by zero" ||
        message == "Invalid floating point operation") {
        Require(*base == 0, "an arithmetic failure with a base unit other than 0");
        return;
    }
    constexpr std::string_view kTail = "' is not a valid integer value";
    Require(message.starts_with('\'') && message.ends_with(kTail), "an unknown message");
    const std::string_view value =
        std::string_view(message).substr(1, message.size() - 1 - kTail.size());
    Require(value.size() <= 6 && value.find(kCr) == std::string_view::npos &&
                value.find(kCtrlZ) == std::string_view::npos,
            "a month value longer than its field or holding a CR or Ctrl-Z");
    Require(!ReferenceIntegerText(value), "a valid month value reported as invalid");
}

void CheckRuns(std::string_view input, std::string_view baseUnit, std::size_t readLimit,
               bool characterDevice, std::size_t faultIndex, int faultCode) {
    const Outcome clean = Run(input, baseUnit, kWholeBlocks, false, {});
    CheckWholeRows(clean.files.output);
    // Exports have messages of their own, naming the record or what is wrong with the file.
    if (clean.message && clean.exportError) Require(!clean.message->empty(), "an empty message");
    if (clean.message && !clean.exportError) {
        CheckRunMessage(*clean.message, baseUnit);
        // An export's rows hold only valid month values.
        const auto base = ReferenceIntegerText(baseUnit);
        Require(!BeginsAsJson(input) || !base || *base == 0, "a JSON input read as a value file");
    }

    // Neither the size of the host's reads nor the kind of output changes a result.
    const Outcome shaped = Run(input, baseUnit, readLimit, characterDevice, {});
    Require(shaped.message == clean.message && shaped.files.output == clean.files.output,
            "short reads or a character device changed the result");

    const std::vector<Op>& log = shaped.files.log;
    if (faultIndex >= log.size()) return;
    const Outcome failed = Run(input, baseUnit, readLimit, characterDevice,
                               MemoryFileSystem::Fault{faultIndex, faultCode});
    // After a failure the run only releases its files, and what they
    // report is no longer heard.
    std::size_t releasesFrom = log.size();
    if (shaped.message) {
        while (releasesFrom > 0 && (log[releasesFrom - 1] == Op::CloseInput ||
                                    log[releasesFrom - 1] == Op::CloseOutput)) {
            --releasesFrom;
        }
    }
    if (faultIndex >= releasesFrom) {
        Require(failed.message == shaped.message && failed.files.output == shaped.files.output,
                "a failed release after a failure changed the result");
        return;
    }
    const std::string accepted = shaped.files.AcceptedBefore(faultIndex);
    const std::vector<Op>& failedLog = failed.files.log;
    Require(failedLog.size() > faultIndex &&
                std::equal(failedLog.begin(), failedLog.begin() + static_cast<long>(faultIndex) + 1,
                           log.begin()),
            "the run went another way before the failure");

    if (log[faultIndex] == Op::Read) {
        // Telling an export from a value file may read ahead of the reader.
        // A failed read is then reported where the reader reaches its bytes,
        // so a run that ends before them (a bad value, a Ctrl-Z) never hears
        // of it.
        if (failed.message == shaped.message && failed.files.output == shaped.files.output) return;
        if (failed.message == FileIoMessage(faultCode)) {
            // Reads come before a row's lines: the run stopped between rows.
            CheckWholeRows(failed.files.output);
            Require(clean.files.output.starts_with(failed.files.output) &&
                        failed.files.output.size() >= accepted.size(),
                    "a failed read left other lines than those of the rows before it");
            return;
        }
        // Cut short before its kind was known, an input that begins like a
        // value file's row is read as one, and ends as such a file would.
        Require(BeginsLikeARow(input), "a failed read reported wrongly");
        CheckWholeRows(failed.files.output);
        if (failed.message) CheckRunMessage(*failed.message, baseUnit);
        return;
    }
    Require(failed.message == FileIoMessage(faultCode), "a host failure reported wrongly");
    for (std::size_t i = faultIndex + 1; i < failedLog.size(); ++i) {
        // Only the skip to the next line may still read (after a failed
        // twelfth field), before the check reports the failure.
        Require(failedLog[i] != Op::Write && failedLog[i] != Op::OpenInput &&
                    failedLog[i] != Op::OpenOutput,
                "the run opened or wrote after a failure");
    }
    Require(failed.files.output == accepted, "the output is not what the host had accepted");
}

}  // namespace
}  // namespace marrowick::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 5;
    if (size < kHeader) return 0;
    const bool characterDevice = (data[0] & 1) != 0;
    const std::size_t readLimit = static_cast<std::size_t>(data[0] >> 1) + 1;
    const std::size_t faultNumber = data[1] | static_cast<std::size_t>(data[2]) << 8;
    const int faultCode = data[3] + 1;
    const std::size_t baseUnitLength = std::min<std::size_t>(data[4] % 16, size - kHeader);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view baseUnit = bytes.substr(kHeader, baseUnitLength);
    const std::string_view input = bytes.substr(kHeader + baseUnitLength);
    marrowick::test::CheckRuns(input, baseUnit, readLimit, characterDevice,
                               faultNumber == 0 ? SIZE_MAX : faultNumber - 1, faultCode);
    return 0;
}
