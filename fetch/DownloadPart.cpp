// Finding and loading the download part at run time.
#include "fetch/DownloadPart.h"

#include <mutex>
#include <new>
#include <vector>

#include "conversion/Failures.h"
#include "fetch/DownloadModule.h"
#include "fetch/FetchError.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif
#endif

namespace marrowick {
namespace {

#ifdef _WIN32
// Finds the download library from the running program's folder, loads it and runs downloads
// through it. Places builds the candidate paths, and Load takes the first library that opens and
// checks its two entry points. DownloadThroughPart keeps that result for the whole process, a
// failure included, so a later call does not search again; it then turns the outcome the library
// filled in back into a return or an exception.
std::wstring Wide(const std::string& text) {
    const int length = static_cast<int>(text.size());
    // The first call, without a buffer, only measures: "é" is two bytes in UTF-8 but one wchar_t.
    // The length is passed explicitly, so no terminator is counted.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string Utf8(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// The folder of the running program, UTF-8, with its separator at the end.
std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length proves it whole; otherwise the buffer doubles, from 260 to 520 and on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Utf8(path.substr(0, path.find_last_of(L"\\/") + 1));
}

// The system's words for the last error, without its line end.
std::string LastErrorText() {
    // Read before any other system call can overwrite it.
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    // The system allocates the text, which is why the pointer's own address is passed and
    // LocalFree follows the copy. Inserts are ignored because no arguments are given for marks
    // such as %1.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words =
        length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    return Utf8(words);
}
#else
std::string ProgramFolder() {
    std::string path;
#ifdef __APPLE__
    std::uint32_t size = 0;
    // With a size of 0 this call only reports the size needed, terminator included.
    _NSGetExecutablePath(nullptr, &size);
    path.resize(size);
    if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
    // Cuts the terminator and what follows it, which would otherwise stay inside the string.
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
#else
    path.resize(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator and cuts a long path without an error, so a full buffer counts
    // as failure: 4095 bytes is the longest path accepted.
    if (length <= 0 || static_cast<std::size_t>(length) == path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
#endif
    return path.substr(0, path.find_last_of('/') + 1);
}
#endif

// The loaded part: its two entry points, or why it could not be loaded.
struct LoadedPart {
    // Null means the load failed, and failure then holds the whole message for the user.
    DownloadPriceListEntry entry = nullptr;
    std::string failure;
};

// Where the part may lie: beside the program, and in an installed tree on
// Linux, where the converter is in bin and the part in lib/marrowick.
std::vector<std::string> Places() {
    const std::string folder = ProgramFolder();
    std::vector<std::string> places = {folder + DownloadPartName()};
#ifndef _WIN32
    // A program in /usr/bin/ looks in /usr/bin/../lib/marrowick/, which is /usr/lib/marrowick.
    places.push_back(folder + "../lib/marrowick/" + DownloadPartName());
#endif
    return places;
}

LoadedPart Load() {
    LoadedPart part;
    std::string why;
    for (const std::string& place : Places()) {
#ifdef _WIN32
        // Its own folder first for the libraries it needs (libcurl).
        HMODULE library =
            ::LoadLibraryExW(Wide(place).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (library == nullptr) {
            // The reason from the first place is kept, as a later place must not hide it.
            if (why.empty()) why = LastErrorText();
            continue;
        }
        const auto version = reinterpret_cast<DownloadInterfaceEntry>(
            reinterpret_cast<void*>(::GetProcAddress(library, kDownloadInterfaceSymbol)));
        const auto entry = reinterpret_cast<DownloadPriceListEntry>(
            reinterpret_cast<void*>(::GetProcAddress(library, kDownloadPriceListSymbol)));
#else
        // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not
        // in the middle of a download. RTLD_LOCAL keeps its symbols from libraries loaded later.
        void* library = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // The first place's reason, unless it was only not there.
            const char* error = ::dlerror();
            if (why.empty() || ::access(place.c_str(), F_OK) == 0) why = error ? error : "";
            continue;
        }
        const auto version =
            reinterpret_cast<DownloadInterfaceEntry>(::dlsym(library, kDownloadInterfaceSymbol));
        const auto entry =
            reinterpret_cast<DownloadPriceListEntry>(::dlsym(library, kDownloadPriceListSymbol));
#endif
        // Kept loaded either way: the program ends before long.
        if (version == nullptr || entry == nullptr || version() != kDownloadInterface) {
            // A library that opens but does not match ends the search; the next place is not
            // tried.
            part.failure = "Marrowick cannot download: its download part " + place +
                           " belongs to another version of Marrowick";
            return part;
        }
        part.entry = entry;
        return part;
    }
    part.failure = "Marrowick cannot download: its download part " + DownloadPartName() +
                   " cannot be loaded (" + why + "); install Marrowick again";
    return part;
}

}  // namespace

std::string DownloadPartName() { return MARROWICK_DOWNLOAD_PART; }

void DownloadThroughPart(const DownloadRequest& request, const FetchOptions& options) {
    static std::once_flag once;
    static LoadedPart part;
    // Callers arriving together wait for the one load. If Load itself throws, the flag stays unset
    // and the next call tries again.
    std::call_once(once, [] { part = Load(); });
    if (part.entry == nullptr) throw ConversionFailure(part.failure, MessageEncoding::Utf8);
    DownloadOutcome outcome;
    // The part writes its message into a string that this side destroys, so both must share one
    // std::string layout and one heap.
    part.entry(&request, &options, &outcome);
    switch (outcome.kind) {
        case DownloadOutcome::Kind::Done:
            return;
        case DownloadOutcome::Kind::OutOfMemory:
            throw std::bad_alloc();
        case DownloadOutcome::Kind::Cancelled:
            throw DownloadCancelled();
        case DownloadOutcome::Kind::Failed:
            break;
    }
    // Only Failed gets here; the encoding travels with the message because the part may report
    // text in UTF-8 or in the system's code page.
    throw ConversionFailure(outcome.message, outcome.encoding);
}

}  // namespace marrowick
