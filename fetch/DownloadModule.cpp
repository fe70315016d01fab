// The download part's entry points: the whole download road, with every
// failure turned into an outcome for the program that loaded the part.
#include <exception>
#include <new>

#include "download/DownloadInterface.h"
#include "fetch/DownloadPriceList.h"

#ifdef _WIN32
// Exports two functions with C names from the library: one tells its interface, the other runs the
// whole download and reports through an outcome the caller owns.
#define MARROWICK_DOWNLOAD_EXPORT __declspec(dllexport)
#else
#define MARROWICK_DOWNLOAD_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MARROWICK_DOWNLOAD_EXPORT const char* marrowick_download_interface() {
    return MARROWICK_DOWNLOAD_INTERFACE;
}

extern "C" MARROWICK_DOWNLOAD_EXPORT void marrowick_download_price_list(
    const marrowick::DownloadRequest* request, const marrowick::FetchOptions* options,
    marrowick::DownloadOutcome* outcome) {
    using marrowick::DownloadOutcome;
    try {
        // The summary is assigned only if the download returns; after an exception it stays as the
        // caller passed it.
        outcome->summary = marrowick::DownloadPriceList(*request, *options);
        outcome->kind = DownloadOutcome::Kind::Done;
    } catch (const marrowick::ConversionFailure& failure) {
        outcome->kind = DownloadOutcome::Kind::Failed;
        outcome->message = failure.Message();
        outcome->encoding = failure.Encoding();
    } catch (const marrowick::DownloadCancelled&) {
        outcome->kind = DownloadOutcome::Kind::Cancelled;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, its base class, or running
        // out of memory would be reported as Failed. No text is copied here, since that could need
        // memory again.
        outcome->kind = DownloadOutcome::Kind::OutOfMemory;
    } catch (const std::exception& failure) {
        outcome->kind = DownloadOutcome::Kind::Failed;
        outcome->message = failure.what();
        outcome->encoding = marrowick::MessageEncoding::SystemCodePage;
    }
}
