#pragma once

// The host file system with a download as the run's input file.

#include <memory>
#include <string>

#include "conversion/ByteSource.h"
#include "conversion/FileLayer.h"
#include "fetch/FetchedValues.h"

namespace marrowick {

// Every input the run opens reads the downloaded records as the JSON text of
// a whole download; the output is the host's, or, for a run that only checks
// what it would write, a sink that keeps nothing. So a download reaches the
// export reader the way a file's bytes do, and the output is opened only by
// the run itself, after the download is complete.
class DownloadedInputFileSystem final : public FileSystem {
  public:
    enum class Output { Host, Discarded };

    DownloadedInputFileSystem(const FetchedValues& values, FileSystem& host,
                              Output output = Output::Host)
        : values_(values), host_(host), output_(output) {}

    int OpenForReading(const std::string& path, FileHandle& file) override;
    int OpenForWriting(const std::string& path, FileHandle& file) override;
    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override;
    int Write(FileHandle file, const char* bytes, std::size_t count) override;
    int Close(FileHandle file) override;
    bool IsCharacterDevice(FileHandle file) override;

  private:
    // No host open returns them: descriptors are not negative, and on
    // Windows -2 and -3 are pseudo-handles (the current thread and process)
    // that no open gives out.
    static constexpr FileHandle kDownload = -2;
    static constexpr FileHandle kDiscarded = -3;

    const FetchedValues& values_;
    std::unique_ptr<ByteSource> text_;
    FileSystem& host_;
    Output output_;
};

}  // namespace marrowick
