// A file written beside the one it replaces and put in its place in one step.
#include "conversion/ReplacementFile.h"

#include <optional>
#include <utility>

#include "conversion/Failures.h"

namespace marrowick {

// Writes a file under a temporary name and swaps it in only when complete, and reads the start of
// a file. Two flags drive cleanup: one says whether the handle must still be closed here, the
// other whether the temporary file must still be removed. Host codes other than 0 are thrown as
// FileIoError.
ReplacementFile::ReplacementFile(std::string path) : path_(std::move(path)) {
    if (const int code = CreateBeside(path_, temporaryPath_, file_)) throw FileIoError(code);
}

ReplacementFile::~ReplacementFile() {
    if (held_) HostFileSystem().Close(file_);
    if (!placed_) RemoveFile(temporaryPath_);
}

FileHandle ReplacementFile::TakeHandle() noexcept {
    held_ = false;
    return file_;
}

void ReplacementFile::PutInPlace() {
    if (held_) {
        // Cleared before the close, so that a throw here does not make the destructor close the
        // handle a second time.
        held_ = false;
        if (const int code = HostFileSystem().Close(file_)) throw FileIoError(code);
    }
    if (const int code = marrowick::PutInPlace(temporaryPath_, path_)) throw FileIoError(code);
    placed_ = true;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    FileSystem& host = HostFileSystem();
    std::optional<ReplacementFile> replacement;
    FileHandle file = 0;
    if (IsReplaceable(path)) {
        replacement.emplace(path);
        file = replacement->TakeHandle();
    } else if (const int code = host.OpenForWriting(path, file)) {
        throw FileIoError(code);
    }
    const int written = host.Write(file, bytes.data(), bytes.size());
    // The close runs even after a failed write, since no destructor releases this handle; the
    // write's code is then reported first.
    const int closed = host.Close(file);
    if (written != 0) throw FileIoError(written);
    if (closed != 0) throw FileIoError(closed);
    // Reached only after a good write and close; an earlier throw destroys the replacement, which
    // removes the temporary file.
    if (replacement) replacement->PutInPlace();
}

std::string ReadFileHead(const std::string& path, std::size_t limit) {
    FileSystem& host = HostFileSystem();
    FileHandle handle = 0;
    if (const int code = host.OpenForReading(path, handle)) throw FileIoError(code);
    const InputFile file(host, handle);
    std::string head(limit, '\0');
    std::size_t have = 0;
    int failed = 0;
    while (have < limit) {
        std::size_t count = 0;
        failed = host.Read(file.Handle(), head.data() + have, limit - have, count);
        // A read may return fewer bytes than asked, so only a count of 0 means the end.
        if (failed != 0 || count == 0) break;
        have += count;
    }
    if (failed != 0) throw FileIoError(failed);
    head.resize(have);
    return head;
}

}  // namespace marrowick
