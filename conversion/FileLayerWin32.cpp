// The file layer on Windows. Both files are opened letting others read but
// not write, so the system itself refuses the same file as input and output,
// or a file another program holds, with its sharing violation (32). Its error
// codes are the very codes the failure messages are keyed on, so they pass
// through unmarked: 100, 101 and 106, which have messages of their own, are
// semaphore errors that no file operation returns.
#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "conversion/FileLayer.h"
#include "conversion/SystemText.h"
#include "conversion/WindowsHeader.h"

namespace marrowick {
namespace {

// Stand-ins for the standard streams, which are looked up when used and never
// closed. No handle the system gives out has these values.
constexpr FileHandle kStandardInput = -10;
constexpr FileHandle kStandardOutput = -11;

HANDLE ToHandle(FileHandle file) {
    if (file == kStandardInput) return ::GetStdHandle(STD_INPUT_HANDLE);
    if (file == kStandardOutput) return ::GetStdHandle(STD_OUTPUT_HANDLE);
    return reinterpret_cast<HANDLE>(file);
}

// The code of the call that just failed; never 0, which would read as success.
int LastError() {
    const DWORD error = ::GetLastError();
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

// The most bytes one ReadFile or WriteFile call takes.
constexpr std::size_t kMaxTransfer = 1u << 30;

// Converts a UTF-8 path to UTF-16. An invalid byte sequence fails with the
// system's code rather than naming some other file.
int WidePath(const std::string& path, std::wstring& wide) {
    // A NUL would end the name early and so name another file.
    if (path.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
    if (path.size() > static_cast<std::size_t>(INT_MAX)) return ERROR_FILENAME_EXCED_RANGE;
    std::optional<std::wstring> exactly = WideTextExactly(path);
    if (!exactly) return ERROR_NO_UNICODE_TRANSLATION;
    wide = std::move(*exactly);
    return 0;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A name the file functions accept at any length. Names whose full form
// reaches MAX_PATH are cut off by the usual path rules, so they are made
// absolute and handed over with the \\?\ prefix, which switches those rules
// off; shorter names go as they are, keeping the usual meaning of device
// names and trailing dots.
int LongPathAware(std::wstring& path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
        return 0;  // already a device or verbatim path
    }
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return LastError();
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return length == 0 ? LastError() : ERROR_GEN_FAILURE;
    full.resize(length);
    if (full.size() < MAX_PATH) return 0;
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
        path = L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    } else {
        path = L"\\\\?\\" + full;
    }
    return 0;
}

// The full path of `path`, as the system completes it.
bool FullName(const std::wstring& path, std::wstring& full) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::wstring result(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, result.data(), nullptr);
    if (length == 0 || length >= needed) return false;
    result.resize(length);
    full = std::move(result);
    return true;
}

// Whether the folder that the wide path `name` names its file in is there.
bool FolderExists(const std::wstring& name) {
    std::wstring full;
    if (!FullName(name, full)) return false;
    const auto separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return false;
    const DWORD folder = ::GetFileAttributesW(full.substr(0, separator + 1).c_str());
    return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "Not found" where the folder or drive is missing, not the file, is told
// as such: the message for a missing file sends the user to the wrong place.
int MissingFileOrFolder(const std::string& path, int code) {
    if (code == ERROR_INVALID_DRIVE) return ERROR_PATH_NOT_FOUND;
    if (code != ERROR_FILE_NOT_FOUND) return code;
    std::wstring name;
    if (WidePath(path, name) != 0 || LongPathAware(name) != 0) return code;
    return FolderExists(name) ? code : ERROR_PATH_NOT_FOUND;
}

// Opens `path` letting others read it but not write it, unless `share` says
// otherwise.
int Open(const std::string& path, DWORD access, DWORD disposition, FileHandle& file,
         DWORD share = FILE_SHARE_READ, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    std::wstring name;
    if (const int code = WidePath(path, name); code != 0) return code;
    if (const int code = LongPathAware(name); code != 0) return code;
    const HANDLE handle =
        ::CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = reinterpret_cast<FileHandle>(handle);
    return 0;
}

// The volume and file index of a disk file; false for anything else.
bool FileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& identity) {
    return ::GetFileType(handle) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(handle, &identity) != 0;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

class Win32FileSystem final : public FileSystem {
  public:
    int OpenForReading(const std::string& path, FileHandle& file) override {
        if (path.empty()) {
            file = kStandardInput;
            reading_.push_back(file);
            return 0;
        }
        const int code = Open(path, GENERIC_READ, OPEN_EXISTING, file);
        if (code == 0) reading_.push_back(file);
        return MissingFileOrFolder(path, code);
    }

    // CREATE_ALWAYS empties an existing file only once the open has passed the
    // sharing and access checks, so a refused open leaves its content alone.
    // Standard streams come from whoever started the program, with share
    // modes of their choosing, so they are compared with the other file first.
    int OpenForWriting(const std::string& path, FileHandle& file) override {
        if (path.empty()) {
            if (IsOpenForReading(ToHandle(kStandardOutput))) return ERROR_SHARING_VIOLATION;
            file = kStandardOutput;
            return 0;
        }
        FileHandle existing = 0;
        // Opened only to be looked at: no access, every share mode.
        if (std::find(reading_.begin(), reading_.end(), kStandardInput) != reading_.end() &&
            Open(path, 0, OPEN_EXISTING, existing,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_FLAG_BACKUP_SEMANTICS) == 0) {
            const bool same = IsOpenForReading(ToHandle(existing));
            ::CloseHandle(ToHandle(existing));
            if (same) return ERROR_SHARING_VIOLATION;
        }
        const int code = Open(path, GENERIC_WRITE, CREATE_ALWAYS, file);
        // Creating a file, "not found" and "no such drive" can only mean the
        // folder or drive it is to go in.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_INVALID_DRIVE ? ERROR_PATH_NOT_FOUND
                                                                           : code;
    }

    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        DWORD read = 0;
        const auto wanted = static_cast<DWORD>(std::min(capacity, kMaxTransfer));
        if (!::ReadFile(ToHandle(file), buffer, wanted, &read, nullptr)) {
            const int code = LastError();
            // The writing end of a pipe has gone: the data is complete.
            return code == ERROR_BROKEN_PIPE ? 0 : code;
        }
        count = read;
        return 0;
    }

    int Write(FileHandle file, const char* bytes, std::size_t count) override {
        const HANDLE handle = ToHandle(file);
        while (count > 0) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
            if (!::WriteFile(handle, bytes, chunk, &written, nullptr)) return LastError();
            // A write that takes nothing would be retried for ever.
            if (written == 0) return ERROR_WRITE_FAULT;
            bytes += written;
            count -= written;
        }
        return 0;
    }

    int Close(FileHandle file) override {
        reading_.erase(std::remove(reading_.begin(), reading_.end(), file), reading_.end());
        if (file == kStandardInput || file == kStandardOutput) return 0;
        return ::CloseHandle(ToHandle(file)) ? 0 : LastError();
    }

    bool IsCharacterDevice(FileHandle file) override {
        return ::GetFileType(ToHandle(file)) == FILE_TYPE_CHAR;
    }

  private:
    // Whether `handle` is a disk file that an open input also is.
    bool IsOpenForReading(HANDLE handle) const {
        BY_HANDLE_FILE_INFORMATION output{};
        if (!FileIdentity(handle, output)) return false;
        return std::any_of(reading_.begin(), reading_.end(), [&](FileHandle input) {
            BY_HANDLE_FILE_INFORMATION identity{};
            return FileIdentity(ToHandle(input), identity) && SameFile(identity, output);
        });
    }

    std::vector<FileHandle> reading_;  // the inputs open now
};

}  // namespace

FileSystem& HostFileSystem() {
    static Win32FileSystem files;
    return files;
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
    // Opened only to be looked at: no access, every share mode.
    const auto look = [](const std::string& path, FileHandle& file) {
        if (path.empty()) {
            file = kStandardOutput;
            return 0;
        }
        return Open(path, 0, OPEN_EXISTING, file,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    FILE_FLAG_BACKUP_SEMANTICS);
    };
    FileHandle first = 0;
    FileHandle second = 0;
    const bool firstExists = look(a, first) == 0;
    const bool secondExists = look(b, second) == 0;
    bool same = false;
    if (firstExists && secondExists) {
        BY_HANDLE_FILE_INFORMATION one{};
        BY_HANDLE_FILE_INFORMATION other{};
        same = FileIdentity(ToHandle(first), one) && FileIdentity(ToHandle(second), other) &&
               SameFile(one, other);
    } else if (!firstExists && !secondExists && !a.empty() && !b.empty()) {
        // Neither there yet: the same full name, as the system compares names.
        std::wstring one;
        std::wstring other;
        same = WidePath(a, one) == 0 && WidePath(b, other) == 0 && LongPathAware(one) == 0 &&
               LongPathAware(other) == 0 && FullName(one, one) && FullName(other, other) &&
               ::CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, TRUE) == CSTR_EQUAL;
    }
    for (const FileHandle file : {first, second}) {
        if (file != 0 && file != kStandardOutput) ::CloseHandle(ToHandle(file));
    }
    return same;
}

int CheckWritable(const std::string& path) {
    if (path.empty()) return 0;
    std::wstring name;
    if (const int code = WidePath(path, name); code != 0) return code;
    if (const int code = LongPathAware(name); code != 0) return code;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
        return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0;
    }
    const int code = LastError();
    if (code != ERROR_FILE_NOT_FOUND) return MissingFileOrFolder(path, code);
    // The file is not there: its folder must be.
    return FolderExists(name) ? 0 : ERROR_PATH_NOT_FOUND;
}

bool IsReplaceable(const std::string& path) {
    if (path.empty()) return false;
    FileHandle file = 0;
    // Opened only to be looked at: no access, every share mode.
    const int code =
        Open(path, 0, OPEN_EXISTING, file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             FILE_FLAG_BACKUP_SEMANTICS);
    if (code != 0) return code == ERROR_FILE_NOT_FOUND;
    // A device such as NUL or CON is written where it is, and a folder is
    // no file to replace.
    BY_HANDLE_FILE_INFORMATION information{};
    const bool disk = ::GetFileType(ToHandle(file)) == FILE_TYPE_DISK &&
                      ::GetFileInformationByHandle(ToHandle(file), &information) != 0 &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(ToHandle(file));
    return disk;
}

int CreateBeside(const std::string& path, std::string& temporaryPath, FileHandle& file) {
    std::wstring name;
    if (const int code = WidePath(path, name); code != 0) return code;
    std::wstring full;
    if (!FullName(name, full)) return LastError();
    static std::atomic<unsigned> made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag =
            static_cast<unsigned long long>(::GetCurrentProcessId()) * 1000003ull +
            made.fetch_add(1) * 7919ull + ::GetTickCount64();
        temporaryPath = path + "." + std::to_string(tag % 100000000ull) + ".tmp";
        const int code = Open(temporaryPath, GENERIC_WRITE, CREATE_NEW, file);
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        return code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code;
    }
    return ERROR_FILE_EXISTS;
}

bool IsDiskFull(int code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

int PutInPlace(const std::string& from, const std::string& path) {
    std::wstring source;
    std::wstring target;
    if (const int code = WidePath(from, source); code != 0) return code;
    if (const int code = WidePath(path, target); code != 0) return code;
    if (const int code = LongPathAware(source); code != 0) return code;
    if (const int code = LongPathAware(target); code != 0) return code;
    // The bytes reach the disk before the name does, so that a power cut
    // leaves the old file or the new one, never an empty one.
    const HANDLE written = ::CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (written == INVALID_HANDLE_VALUE) return LastError();
    const bool flushed = ::FlushFileBuffers(written) != 0;
    const int flushError = flushed ? 0 : LastError();
    ::CloseHandle(written);
    if (!flushed) return flushError;
    if (!::MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastError();
    }
    return 0;
}

int RemoveFile(const std::string& path) {
    std::wstring name;
    if (const int code = WidePath(path, name); code != 0) return code;
    if (const int code = LongPathAware(name); code != 0) return code;
    return ::DeleteFileW(name.c_str()) ? 0 : LastError();
}

}  // namespace marrowick
