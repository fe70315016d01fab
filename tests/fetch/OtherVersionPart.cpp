// A download part built for another version of the interface: the loader
// must refuse it without calling its download.
#include <cstdlib>

#include "download/DownloadInterface.h"

#ifdef _WIN32
#define MARROWICK_DOWNLOAD_EXPORT __declspec(dllexport)
#else
#define MARROWICK_DOWNLOAD_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MARROWICK_DOWNLOAD_EXPORT const char* marrowick_download_interface() {
    return "0000000000000000";
}

extern "C" MARROWICK_DOWNLOAD_EXPORT void marrowick_download_price_list(
    const marrowick::DownloadRequest*, const marrowick::FetchOptions*,
    marrowick::DownloadOutcome*) {
    // Never called: a program that called it would end here, and the test fail.
    std::abort();
}
