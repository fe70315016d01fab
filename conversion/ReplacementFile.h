#pragma once

// A file written beside the one it replaces and put in its place in one step.

#include <cstddef>
#include <string>

#include "conversion/FileLayer.h"

namespace marrowick {

// A file of the host written beside `path` and put in its place only once it
// is complete, so that a failure, a full disk or an interruption part-way
// leaves the file at `path` as it was. The temporary file is removed unless
// it was put in place.
class ReplacementFile {
  public:
    // Creates the temporary file, open for writing. Throws FileIoError.
    explicit ReplacementFile(std::string path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The open temporary file, handed over: its new owner releases it.
    FileHandle TakeHandle() noexcept;
    // Puts the complete file in place (releasing it first if it is still
    // held here). Throws FileIoError; the file at `path` is then as it was.
    void PutInPlace();

  private:
    std::string path_;
    std::string temporaryPath_;
    FileHandle file_ = 0;
    bool held_ = true;  // the handle is still this object's to release
    bool placed_ = false;
};

// Writes `bytes` as the whole file at `path`: beside it and put in its place
// where it can be (see IsReplaceable), directly for standard output (an
// empty path), a device or a pipe. Throws FileIoError; a file put in place
// is then as it was.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The first `limit` bytes of the file at `path` (fewer where it is shorter).
// Throws FileIoError.
std::string ReadFileHead(const std::string& path, std::size_t limit);

}  // namespace marrowick
