// Fetch, check, keep, convert: the download road that every front end takes.
#include "fetch/DownloadPriceList.h"

#include <array>

#include "conversion/ConvertValueFile.h"
#include "fetch/DownloadedInputFileSystem.h"
#include "fetch/FetchError.h"
#include "fetch/FetchRedemptionValues.h"
#include "fetch/HttpSession.h"

namespace marrowick {
namespace {

// A saved download that cannot be written, named as the user gave it.
[[noreturn]] void CannotSave(const std::string& path, int code) {
    throw ConversionFailure("The download cannot be saved as '" + (path.empty() ? "-" : path) +
                                "': " + FileIoMessage(code),
                            MessageEncoding::Utf8);
}

// The saved download goes through the host file layer, as the price list does.
void Save(const FetchedValues& values, const std::string& path, FileSystem& host) {
    FileHandle file = 0;
    if (const int code = host.OpenForWriting(path, file)) CannotSave(path, code);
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
    if (failure == 0) failure = closed;
    if (failure != 0) CannotSave(path, failure);
}

// Ends the download here if it was cancelled meanwhile.
void StopIfCancelled(const FetchOptions& options) {
    if (options.cancel != nullptr && options.cancel->load()) throw DownloadCancelled();
}

}  // namespace

void DownloadPriceList(const DownloadRequest& request, const FetchOptions& options,
                       FileSystem& host) {
    if (request.saveDownloadPath) {
        const std::string& saved = *request.saveDownloadPath;
        // Two names for one file, as the conversion refuses them.
        if (NameTheSameFile(saved, request.outputPath)) throw FileIoError(32);
        if (const int code = CheckWritable(saved)) CannotSave(saved, code);
    }

    HttpSession session(options);
    PeriodRange period = request.period;
    if (period.IsLatest()) {
        period.first = period.last = LatestRedemptionPeriod(session);
        if (request.fetching) request.fetching(period.first);
    }
    const FetchedValues values = FetchRedemptionValues(period, session);
    StopIfCancelled(options);

    // Every record and price, the base unit included, is checked by a run
    // that writes nowhere, so that the output is opened only for a run that
    // gets to its end.
    DownloadedInputFileSystem check(values, host, DownloadedInputFileSystem::Output::Discarded);
    ConvertValueFile("", request.outputPath, request.baseUnitText, check, request.baseUnitEncoding,
                     request.format);

    // The last point at which a cancel leaves everything as it was.
    StopIfCancelled(options);
    if (request.saveDownloadPath) Save(values, *request.saveDownloadPath, host);
    DownloadedInputFileSystem files(values, host);
    ConvertValueFile("", request.outputPath, request.baseUnitText, files, request.baseUnitEncoding,
                     request.format);
}

}  // namespace marrowick
