// The download as the run's input file; the rest passed on to the host.
#include "fetch/DownloadedInputFileSystem.h"

#include <algorithm>
#include <cstring>

namespace marrowick {

int DownloadedInputFileSystem::OpenForReading(const std::string&, FileHandle& file) {
    position_ = 0;
    file = kDownload;
    return 0;
}

int DownloadedInputFileSystem::OpenForWriting(const std::string& path, FileHandle& file) {
    return host_.OpenForWriting(path, file);
}

int DownloadedInputFileSystem::Read(FileHandle file, char* buffer, std::size_t capacity,
                                    std::size_t& count) {
    if (file != kDownload) return host_.Read(file, buffer, capacity, count);
    count = std::min(capacity, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return 0;
}

int DownloadedInputFileSystem::Write(FileHandle file, const char* bytes, std::size_t count) {
    return host_.Write(file, bytes, count);
}

int DownloadedInputFileSystem::Close(FileHandle file) {
    return file == kDownload ? 0 : host_.Close(file);
}

bool DownloadedInputFileSystem::IsCharacterDevice(FileHandle file) {
    return file != kDownload && host_.IsCharacterDevice(file);
}

}  // namespace marrowick
