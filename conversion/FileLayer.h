#pragma once

// The host file operations a run uses, and their failure codes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace marrowick {

// An open file of the host: a descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

// The host file operations a conversion uses. None of them throws: each
// returns 0 or the error code that the I/O check reports (2 no such file,
// 3 missing folder, 4 too many open files, 5 access denied, 32 sharing
// conflict, otherwise the host's own error number).
//
// Tests substitute their own implementation to make any single operation fail.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading; others may read it, no one may write
    // it while it is held. An empty path is the process's standard input.
    virtual int OpenForReading(const std::string& path, FileHandle& file) = 0;

    // Creates the file or empties an existing one, but only once the file is
    // held for writing: a refused open leaves an existing file as it was. An
    // empty path is the process's standard output.
    virtual int OpenForWriting(const std::string& path, FileHandle& file) = 0;

    // One read of at most `capacity` bytes; `count` 0 means the end of the
    // file (a broken pipe included).
    virtual int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) = 0;

    // Hands all `count` bytes to the host.
    virtual int Write(FileHandle file, const char* bytes, std::size_t count) = 0;

    // Releases the file (standard streams are left open). The handle is
    // released even when the host reports a failure.
    virtual int Close(FileHandle file) = 0;

    // True for a terminal, a printer port or another character device.
    virtual bool IsCharacterDevice(FileHandle file) = 0;
};

// An input file held open: released when it goes, unless Close() released
// it first and reported how that went.
class InputFile {
  public:
    InputFile(FileSystem& files, FileHandle file) noexcept : files_(files), file_(file) {}
    ~InputFile() {
        if (open_) files_.Close(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    FileHandle Handle() const noexcept { return file_; }
    FileSystem& Files() const noexcept { return files_; }
    // 0 or the code of the failure.
    int Close() {
        open_ = false;
        return files_.Close(file_);
    }

  private:
    FileSystem& files_;
    FileHandle file_;
    bool open_ = true;
};

// Host error numbers that have no code of their own are reported as they
// are, marked so that a number which happens to equal one of the codes above
// (EIO is 5 on Linux) still reads "I/O error N" and not that code's message.
inline constexpr int kUnmappedHostError = 1 << 30;
constexpr int UnmappedHostError(int error) noexcept { return kUnmappedHostError | error; }
// The host's own number of a code, whether marked or not.
constexpr int HostNumber(int code) noexcept {
    return code >= kUnmappedHostError ? code & ~kUnmappedHostError : code;
}

// Whether a code, marked or not (FileIoError::Code() is not), says the disk
// or the user's quota is full.
bool IsDiskFull(int code);

// The file system of the machine the program runs on.
FileSystem& HostFileSystem();

// Whether the host's `a` and `b` name one file: the same file (a link to it
// included) where both exist, the same name where neither does. An empty
// path is standard output, as for OpenForWriting.
bool NameTheSameFile(const std::string& a, const std::string& b);

// Whether a file could be created or replaced at `path` on the host, judged
// without touching it: 0, or the code its open would fail with (3 a missing
// folder, 5 a folder, a read-only file or folder). An empty path is
// standard output, which is always there.
int CheckWritable(const std::string& path);

// Whether a file for `path` is best written beside it and then put in its
// place (see ReplacementFile): a regular file, or none yet. Standard output
// (an empty path), a device or a pipe are written where they are.
bool IsReplaceable(const std::string& path);

// Creates a new, empty file in the folder where the file of `path` lies (the
// file a link names), under a name of its own, and opens it for writing as
// OpenForWriting does; with the permissions of the file it is to replace,
// where there is one. Returns 0 or the code of the failure.
int CreateBeside(const std::string& path, std::string& temporaryPath, FileHandle& file);

// Puts the file at `from` in the place of the file of `path` (the file a
// link names) in one step, replacing it. Returns 0 or the code of the failure.
int PutInPlace(const std::string& from, const std::string& path);

// Removes the file at `path`. Returns 0 or the code of the failure.
int RemoveFile(const std::string& path);

}  // namespace marrowick
