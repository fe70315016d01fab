// Finding and loading the download part at run time.
#include "download/DownloadPartLoader.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "conversion/Failures.h"

#ifdef _WIN32
#include "conversion/SystemText.h"
#include "conversion/WindowsHeader.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif
#endif

namespace marrowick {
namespace {

// The longest path of the program looked for; far beyond any real one.
constexpr std::size_t kLongestProgramPath = std::size_t{1} << 16;

// The folder of the running program, UTF-8, with its separator at the end;
// empty, with the reason in `why`, when the system does not say.
std::string ProgramFolder(std::string& why) {
#ifdef _WIN32
    // The buffer starts at MAX_PATH characters and doubles while the name does not fit: 260, 520
    // and so on up to 66560, the first size past the 65536 limit, which is still tried before the
    // loop gives up.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            why = SystemErrorText(::GetLastError());
            return {};
        }
        // A name that does not fit is cut and reported with the buffer's full size, so only a
        // length below the size proves the name whole.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= kLongestProgramPath) {
            why = "its path is too long";
            return {};
        }
        path.resize(path.size() * 2);
    }
    // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0: the folder comes back
    // empty and DownloadPartPlaces turns it down.
    return Utf8Text(path.substr(0, path.find_last_of(L"\\/") + 1));
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    // With a size of 0 this call fails on purpose and leaves the needed size, terminator included,
    // in `size`.
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) {
        why = "the system does not name it";
        return {};
    }
    // Drops the terminator and whatever follows it, which the size had counted.
    path.resize(std::strlen(path.c_str()));
    return path.substr(0, path.find_last_of('/') + 1);
#else
    // Grown until the whole path fits: a path longer than the buffer is
    // cut by readlink without a word.
    for (std::size_t size = 4096; size <= kLongestProgramPath; size *= 2) {
        std::string path(size, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            why = std::string("/proc/self/exe cannot be read: ") + std::strerror(errno);
            return {};
        }
        // readlink adds no terminator and returns at most the buffer's size, so a result equal to
        // the size may be a cut path and goes round again with twice the room.
        if (static_cast<std::size_t>(length) < size) {
            path.resize(static_cast<std::size_t>(length));
            return path.substr(0, path.find_last_of('/') + 1);
        }
    }
    why = "its path is too long";
    return {};
#endif
}

// On Windows "C:\" and "\\server" pass, while "C:folder" and "\folder" do not, as both depend on
// the current drive or directory.
bool IsAbsoluteFolder(const std::string& folder) {
#ifdef _WIN32
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    return (folder.size() >= 3 && folder[1] == ':' && separator(folder[2])) ||
           (folder.size() >= 2 && separator(folder[0]) && separator(folder[1]));
#else
    return folder.starts_with('/');
#endif
}

// The loaded part's download, or why it could not be loaded.
struct LoadedPart {
    // Null exactly when `failure` holds the message to show.
    DownloadPriceListEntry entry = nullptr;
    std::string failure;
};

// Tries the places in order; the first library that loads decides the result, even when its
// version is wrong.
LoadedPart Load() {
    LoadedPart part;
    std::string why;
    const std::string folder = ProgramFolder(why);
    const std::vector<std::string> places = DownloadPartPlaces(folder);
    if (places.empty()) {
        part.failure = "Marrowick cannot download: it cannot find its own folder (" +
                       (why.empty() ? "'" + folder + "' is not a full path" : why) +
                       "), where its download part lies";
        return part;
    }
    for (const std::string& place : places) {
#ifdef _WIN32
        // Its own folder first for the libraries it needs (libcurl).
        const std::optional<std::wstring> name = WideTextExactly(place);
        HMODULE library =
            name ? ::LoadLibraryExW(name->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                 : nullptr;
        if (library == nullptr) {
            if (why.empty()) why = SystemErrorText(::GetLastError());
            continue;
        }
        const auto version = reinterpret_cast<DownloadInterfaceEntry>(
            reinterpret_cast<void*>(::GetProcAddress(library, kDownloadInterfaceSymbol)));
        const auto entry = reinterpret_cast<DownloadPriceListEntry>(
            reinterpret_cast<void*>(::GetProcAddress(library, kDownloadPriceListSymbol)));
#else
        // RTLD_NOW makes a missing symbol fail here, where the next place can still be tried, and
        // not in the middle of a download.
        void* library = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // The first place's reason, unless it was only not there.
            const char* error = ::dlerror();
            // With both places absent the first reason stays; with the first absent and the second
            // present but not loadable, the second's replaces it.
            if (why.empty() || ::access(place.c_str(), F_OK) == 0) why = error ? error : "";
            continue;
        }
        const auto version =
            reinterpret_cast<DownloadInterfaceEntry>(::dlsym(library, kDownloadInterfaceSymbol));
        const auto entry =
            reinterpret_cast<DownloadPriceListEntry>(::dlsym(library, kDownloadPriceListSymbol));
#endif
        // Kept loaded either way: the program ends before long.
        if (version == nullptr || entry == nullptr ||
            std::strcmp(version(), MARROWICK_DOWNLOAD_INTERFACE) != 0) {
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

// Loads once, whichever thread asks first. A failure is kept like a success, so later calls report
// it again without another try.
const LoadedPart& Part() {
    static std::once_flag once;
    static LoadedPart part;
    std::call_once(once, [] { part = Load(); });
    return part;
}

}  // namespace

std::string DownloadPartName() { return MARROWICK_DOWNLOAD_PART; }

// `programFolder` must end with its separator, since the name is appended directly: "/opt/m/bin/"
// gives the part beside the program, then "/opt/m/bin/../lib/marrowick/".
std::vector<std::string> DownloadPartPlaces(const std::string& programFolder) {
    // With an empty folder the bare name would be left, which the system's loader looks up in its
    // own search directories.
    if (!IsAbsoluteFolder(programFolder)) return {};
    std::vector<std::string> places = {programFolder + DownloadPartName()};
#ifndef _WIN32
    places.push_back(programFolder + "../lib/marrowick/" + DownloadPartName());
#endif
    return places;
}

void LoadDownloadPart() {
    const LoadedPart& part = Part();
    if (part.entry == nullptr) throw ConversionFailure(part.failure, MessageEncoding::Utf8);
}

// Turns the outcome back into a return value or an exception on the program's side, as none may
// cross from the part.
DownloadSummary DownloadThroughPart(const DownloadRequest& request, const FetchOptions& options) {
    // Throws when there is no part, so the entry called below is never null.
    LoadDownloadPart();
    DownloadOutcome outcome;
    Part().entry(&request, &options, &outcome);
    switch (outcome.kind) {
        case DownloadOutcome::Kind::Done:
            return outcome.summary;
        case DownloadOutcome::Kind::OutOfMemory:
            throw std::bad_alloc();
        case DownloadOutcome::Kind::Cancelled:
            throw DownloadCancelled();
        case DownloadOutcome::Kind::Failed:
            break;
    }
    throw ConversionFailure(outcome.message, outcome.encoding);
}

}  // namespace marrowick
