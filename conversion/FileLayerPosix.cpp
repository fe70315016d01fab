// The file layer on POSIX hosts. Share modes are advisory flock() locks: a
// shared one on the input, an exclusive one on the output, so the same file as
// input and output, or a file another running copy converts, is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "conversion/FileLayer.h"

namespace marrowick {
namespace {

constexpr FileHandle kStandardInput = -10;
constexpr FileHandle kStandardOutput = -11;

int Descriptor(FileHandle file) {
    if (file == kStandardInput) return STDIN_FILENO;
    if (file == kStandardOutput) return STDOUT_FILENO;
    return static_cast<int>(file);
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder a path names its file in.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names: the file a link leads to, where it leads to
// one, so that replacing it keeps the link; `path` itself otherwise.
std::string ReplacedPath(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

// The codes of the conditions the messages name; any other error as it is.
int MapError(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return 5;
        default:
            return UnmappedHostError(error);
    }
}

int MapOpenError(int error, const std::string& path) {
    if (error == ENOTDIR) return 3;
    if (error == ENOENT) {
        // One error number for both: tell a missing file from a missing folder.
        return IsFolder(FolderOf(path)) ? 2 : 3;
    }
    return MapError(error);
}

int OpenDescriptor(const std::string& path, int flags, int& fd) {
    // A NUL inside the name would silently name another file.
    if (path.find('\0') != std::string::npos) return UnmappedHostError(EINVAL);
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? MapOpenError(errno, path) : 0;
}

// Takes the lock without waiting: 32 when another open holds it. A file
// system without locks converts all the same.
int Lock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    if (errno == EWOULDBLOCK) return 32;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
    return MapError(errno);
}

// Releases `fd` after a failed step and passes that step's code on.
int Abandon(int fd, int code) {
    ::close(fd);
    return code;
}

class PosixFileSystem final : public FileSystem {
  public:
    int OpenForReading(const std::string& path, FileHandle& file) override {
        if (path.empty()) {
            file = kStandardInput;
            reading_.push_back(file);
            return 0;
        }
        int fd = -1;
        if (const int code = OpenDescriptor(path, O_RDONLY, fd); code != 0) return code;
        struct stat status {};
        if (::fstat(fd, &status) != 0) return Abandon(fd, MapError(errno));
        if (S_ISDIR(status.st_mode)) return Abandon(fd, 5);
        if (const int code = Lock(fd, LOCK_SH); code != 0) return Abandon(fd, code);
        file = fd;
        reading_.push_back(file);
        return 0;
    }

    int OpenForWriting(const std::string& path, FileHandle& file) override {
        if (path.empty()) {
            if (IsOpenForReading(STDOUT_FILENO)) return 32;
            file = kStandardOutput;
            return 0;
        }
        // Not O_TRUNC: the file is emptied only once the lock is held, so a
        // refused open leaves its content alone.
        int fd = -1;
        if (const int code = OpenDescriptor(path, O_WRONLY | O_CREAT, fd); code != 0) return code;
        if (const int code = Lock(fd, LOCK_EX); code != 0) return Abandon(fd, code);
        // Standard input takes no lock, so only this tells it from the output.
        if (IsOpenForReading(fd)) return Abandon(fd, 32);
        struct stat status {};
        if (::fstat(fd, &status) != 0) return Abandon(fd, MapError(errno));
        if (S_ISREG(status.st_mode) && status.st_size != 0 && ::ftruncate(fd, 0) != 0) {
            return Abandon(fd, MapError(errno));
        }
        file = fd;
        return 0;
    }

    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        for (;;) {
            const ssize_t n = ::read(Descriptor(file), buffer, capacity);
            if (n >= 0) {
                count = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno == EINTR) continue;
            if (errno == EPIPE) return 0;  // a broken pipe is the end of the file
            return MapError(errno);
        }
    }

    int Write(FileHandle file, const char* bytes, std::size_t count) override {
        while (count > 0) {
            const ssize_t n = ::write(Descriptor(file), bytes, count);
            if (n > 0) {
                bytes += n;
                count -= static_cast<std::size_t>(n);
            } else if (n == 0) {
                return UnmappedHostError(EIO);
            } else if (errno != EINTR) {
                return MapError(errno);
            }
        }
        return 0;
    }

    int Close(FileHandle file) override {
        std::erase(reading_, file);
        if (file == kStandardInput || file == kStandardOutput) return 0;
        // Not retried on EINTR: the descriptor is gone either way.
        if (::close(Descriptor(file)) != 0 && errno != EINTR) return MapError(errno);
        return 0;
    }

    bool IsCharacterDevice(FileHandle file) override {
        struct stat status {};
        return ::fstat(Descriptor(file), &status) == 0 && S_ISCHR(status.st_mode);
    }

  private:
    // Whether `fd` is a regular file that an open input also is, by device and
    // file number: a standard stream can be the very file the other name
    // gives. A terminal that is both standard streams is no conflict.
    bool IsOpenForReading(int fd) const {
        struct stat output {};
        if (::fstat(fd, &output) != 0 || !S_ISREG(output.st_mode)) return false;
        return std::any_of(reading_.begin(), reading_.end(), [&](FileHandle input) {
            struct stat status {};
            return ::fstat(Descriptor(input), &status) == 0 && status.st_dev == output.st_dev &&
                   status.st_ino == output.st_ino;
        });
    }

    std::vector<FileHandle> reading_;  // the inputs open now
};

}  // namespace

FileSystem& HostFileSystem() {
    static PosixFileSystem files;
    return files;
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
    const auto status = [](const std::string& path, struct stat& found) {
        return path.empty() ? ::fstat(STDOUT_FILENO, &found) == 0
                            : ::stat(path.c_str(), &found) == 0;
    };
    struct stat first {};
    struct stat second {};
    const bool firstExists = status(a, first);
    const bool secondExists = status(b, second);
    if (firstExists && secondExists) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    if (firstExists || secondExists || a.empty() || b.empty()) return false;
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) ==
           std::filesystem::weakly_canonical(b, error);
}

int CheckWritable(const std::string& path) {
    if (path.empty()) return 0;
    if (path.find('\0') != std::string::npos) return UnmappedHostError(EINVAL);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return 5;
        if (::access(path.c_str(), W_OK) != 0) return MapError(errno);
        // A regular file is replaced by one written beside it, in its folder.
        if (!S_ISREG(status.st_mode)) return 0;
        const std::string folder = FolderOf(ReplacedPath(path));
        return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : MapError(errno);
    }
    if (errno != ENOENT) return MapOpenError(errno, path);
    const std::string folder = FolderOf(path);
    if (!IsFolder(folder)) return 3;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : MapError(errno);
}

bool IsReplaceable(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return S_ISREG(status.st_mode);
    return errno == ENOENT;
}

int CreateBeside(const std::string& path, std::string& temporaryPath, FileHandle& file) {
    if (path.empty() || path.find('\0') != std::string::npos) return UnmappedHostError(EINVAL);
    const std::string target = ReplacedPath(path);
    const std::string folder = FolderOf(target);
    // Short enough for any file system's names, however long the file's is.
    std::string name = target.substr(target.find_last_of('/') + 1).substr(0, 200);
    struct stat replaced {};
    const bool exists = ::stat(target.c_str(), &replaced) == 0;
    static std::atomic<unsigned> made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tag = static_cast<unsigned long long>(::getpid()) * 1000003ull +
                         made.fetch_add(1) * 7919ull +
                         static_cast<unsigned long long>(
                             std::chrono::steady_clock::now().time_since_epoch().count());
        temporaryPath = folder + "/." + name + "." + std::to_string(tag % 100000000ull) + ".tmp";
        int fd = -1;
        const int code = OpenDescriptor(temporaryPath, O_WRONLY | O_CREAT | O_EXCL, fd);
        if (code == UnmappedHostError(EEXIST)) continue;
        if (code != 0) return code;
        // The price list keeps the permissions its file had.
        if (exists && ::fchmod(fd, replaced.st_mode & 07777) != 0) {
            const int failure = MapError(errno);
            ::close(fd);
            ::unlink(temporaryPath.c_str());
            return failure;
        }
        file = fd;
        return 0;
    }
    return UnmappedHostError(EEXIST);
}

bool IsDiskFull(int code) {
    const int number = HostNumber(code);
    return number == ENOSPC || number == EDQUOT;
}

// Forces what the host holds of the file or folder at `path` onto the disk.
int Synchronize(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return MapError(errno);
    int result = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // A folder some file systems cannot synchronize is no failure of the file.
        if (errno != EINVAL && errno != EROFS) result = MapError(errno);
        break;
    }
    ::close(fd);
    return result;
}

int PutInPlace(const std::string& from, const std::string& path) {
    // The bytes reach the disk before the name does, so that a power cut
    // leaves the old file or the new one, never an empty one; then the
    // folder's entry itself.
    if (const int code = Synchronize(from, O_RDONLY)) return code;
    const std::string target = ReplacedPath(path);
    if (::rename(from.c_str(), target.c_str()) != 0) return MapOpenError(errno, path);
    return Synchronize(FolderOf(target), O_RDONLY | O_DIRECTORY);
}

int RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return MapOpenError(errno, path);
    return 0;
}

}  // namespace marrowick
