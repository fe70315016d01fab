// Check, fetch, keep, convert, put in place: the download road that every
// front end takes.
#include "fetch/DownloadPriceList.h"

#include <array>
#include <memory>
#include <optional>

#include "conversion/ConvertValueFile.h"
#include "conversion/FileLayer.h"
#include "conversion/IntegerText.h"
#include "conversion/ReplacementFile.h"
#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"
#include "fetch/HttpSession.h"

namespace marrowick {
namespace {

// A saved download that cannot be written, named as the user gave it.
[[noreturn]] void CannotSave(const std::string& path, const std::string& why) {
    throw ConversionFailure(
        "The download cannot be saved as '" + (path.empty() ? "-" : path) + "': " + why,
        MessageEncoding::Utf8);
}

[[noreturn]] void CannotSave(const std::string& path, int code) {
    CannotSave(path, FileIoMessage(code));
}

// The output of a run that only checks what it would write.
class Nowhere final : public FileSystem {
  public:
    int OpenForReading(const std::string&, FileHandle&) override { return 5; }
    int OpenForWriting(const std::string&, FileHandle& file) override {
        file = 0;
        return 0;
    }
    int Read(FileHandle, char*, std::size_t, std::size_t& count) override {
        count = 0;
        return 0;
    }
    int Write(FileHandle, const char*, std::size_t) override { return 0; }
    int Close(FileHandle) override { return 0; }
    bool IsCharacterDevice(FileHandle) override { return false; }
};

// The records as JSON into `file`, which it releases; 0 or the code of the
// first failure.
int WriteJson(const FetchedValues& values, FileHandle file) {
    FileSystem& host = HostFileSystem();
    const std::unique_ptr<ByteSource> text = values.JsonText();
    std::array<char, 64 * 1024> piece{};
    int failure = 0;
    for (;;) {
        std::size_t count = 0;
        text->Read(piece.data(), piece.size(), count);
        if (count == 0) break;
        if (const int code = host.Write(file, piece.data(), count)) {
            failure = code;
            break;
        }
    }
    const int closed = host.Close(file);
    return failure != 0 ? failure : closed;
}

// Ends the download here if it was cancelled meanwhile.
void StopIfCancelled(const FetchOptions& options) {
    if (options.cancel != nullptr && options.cancel->load()) throw DownloadCancelled();
}

// The base unit as a run would take it, refused before anything is asked of
// the server: not a number, or 0, which no price can be divided by (a
// download always holds values other than 0).
void CheckBaseUnit(const DownloadRequest& request) {
    const std::int32_t base = ParseBaseUnit(request.baseUnitText, request.baseUnitEncoding);
    if (base == 0) throw PriceArithmeticError("Floating point division by zero");
}

}  // namespace

DownloadSummary DownloadPriceList(const DownloadRequest& request, const FetchOptions& options) {
    // What can be seen before the first request is said before it. Values
    // for a valuation are priced by the program, which checks its base unit.
    if (!request.valuesOnly) CheckBaseUnit(request);
    if (request.saveDownloadPath) {
        const std::string& saved = *request.saveDownloadPath;
        // Two names for one file, as the conversion refuses them.
        if (NameTheSameFile(saved, request.outputPath)) throw FileIoError(32);
        if (const int code = CheckWritable(saved)) CannotSave(saved, code);
    }
    if (!request.valuesOnly) {
        if (const int code = CheckWritable(request.outputPath)) throw FileIoError(code);
    }

    HttpSession session(options);
    const FetchNotices notices{request.fetching, request.warning};
    Period valued(2000, 1);
    // Values of a range of months (a plan's) come as a price list's do.
    const PeriodRange& period = request.period;
    const bool range =
        !period.latest && (!period.first || !period.last || *period.first != *period.last);
    FetchedValues values = request.valuesOnly && !range
                               ? FetchValuationValues(period, session, notices, valued)
                               : FetchRedemptionValues(period, session, notices);
    if (request.valuesOnly && range) valued = values.Periods().back();
    StopIfCancelled(options);

    FileSystem& host = HostFileSystem();
    const auto convert = [&](FileSystem& files, FileHandle output) {
        return ConvertRows(*values.Rows(options.cancel), files, output, request.baseUnitText,
                           request.baseUnitEncoding, request.format, request.selection);
    };
    DownloadSummary summary;
    const std::vector<Period> periods = values.Periods();
    summary.first = periods.front();
    summary.last = periods.back();

    // Each file is written beside itself and put in place at the end; one
    // that cannot be (standard output, a device) is written last, after a
    // run to nowhere has priced every row.
    std::optional<ReplacementFile> list;
    if (request.valuesOnly) {
        // Every record checked by the export's rules, as a file's.
        const std::unique_ptr<ValueSource> rows = values.Rows(options.cancel);
        std::array<char, 64 * 1024> piece{};
        for (std::size_t count = 1; count != 0;) {
            rows->Read(piece.data(), piece.size(), count);
            summary.valueRows.append(piece.data(), count);
        }
        rows->CheckComplete();
        summary.last = valued;
    } else if (IsReplaceable(request.outputPath)) {
        list.emplace(request.outputPath);
        const PriceListWritten written = convert(host, list->TakeHandle());
        summary.prices = written.lines;
        summary.heldMissing = written.heldMissing;
    } else {
        Nowhere nowhere;
        const PriceListWritten written = convert(nowhere, 0);
        summary.prices = written.lines;
        summary.heldMissing = written.heldMissing;
    }
    std::optional<ReplacementFile> save;
    if (request.saveDownloadPath) {
        const std::string& path = *request.saveDownloadPath;
        if (IsReplaceable(path)) {
            try {
                save.emplace(path);
            } catch (const FileIoError& failure) {
                CannotSave(path, failure.Message());
            }
            if (const int code = WriteJson(values, save->TakeHandle())) CannotSave(path, code);
        }
    }

    // The last point at which a cancel leaves everything as it was.
    StopIfCancelled(options);
    if (request.saveDownloadPath) {
        const std::string& path = *request.saveDownloadPath;
        if (save) {
            try {
                save->PutInPlace();
            } catch (const FileIoError& failure) {
                CannotSave(path, failure.Message());
            }
        } else {
            FileHandle file = 0;
            if (const int code = host.OpenForWriting(path, file)) CannotSave(path, code);
            if (const int code = WriteJson(values, file)) CannotSave(path, code);
        }
    }
    if (list) {
        list->PutInPlace();
    } else if (!request.valuesOnly) {
        FileHandle output = 0;
        if (const int code = host.OpenForWriting(request.outputPath, output)) {
            throw FileIoError(code);
        }
        convert(host, output);
    }
    return summary;
}

}  // namespace marrowick
