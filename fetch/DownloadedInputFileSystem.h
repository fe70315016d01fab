#pragma once

// The host file system with a download in memory as the run's input file.

#include <string>

#include "conversion/FileLayer.h"

namespace marrowick {

// Every input the run opens reads the downloaded bytes; the output and
// everything else is the host's. So a download reaches the export reader the
// way a file's bytes do, and the output is opened only by the run itself,
// after the download is complete.
class DownloadedInputFileSystem final : public FileSystem {
  public:
    DownloadedInputFileSystem(std::string bytes, FileSystem& host)
        : bytes_(std::move(bytes)), host_(host) {}

    int OpenForReading(const std::string& path, FileHandle& file) override;
    int OpenForWriting(const std::string& path, FileHandle& file) override;
    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override;
    int Write(FileHandle file, const char* bytes, std::size_t count) override;
    int Close(FileHandle file) override;
    bool IsCharacterDevice(FileHandle file) override;

  private:
    // No host open returns it: descriptors are not negative, and on Windows
    // -2 is a pseudo-handle (the current thread) that no open gives out.
    static constexpr FileHandle kDownload = -2;

    std::string bytes_;
    std::size_t position_ = 0;
    FileSystem& host_;
};

}  // namespace marrowick
