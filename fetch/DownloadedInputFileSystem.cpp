// The download as the run's input file; the rest passed on to the host.
#include "fetch/DownloadedInputFileSystem.h"

namespace marrowick {

// Serves the download's JSON text under one reserved handle and passes other handles to the host.
// Opening ignores the path and starts the text, Read draws on it and Close frees it, so reads must
// fall between the two. A second reserved handle stands for discarded output.
int DownloadedInputFileSystem::OpenForReading(const std::string&, FileHandle& file) {
    // There is one text for the whole object: opening again starts over at its beginning.
    text_ = values_.JsonText();
    file = kDownload;
    return 0;
}

int DownloadedInputFileSystem::OpenForWriting(const std::string& path, FileHandle& file) {
    if (output_ == Output::Discarded) {
        file = kDiscarded;
        return 0;
    }
    return host_.OpenForWriting(path, file);
}

int DownloadedInputFileSystem::Read(FileHandle file, char* buffer, std::size_t capacity,
                                    std::size_t& count) {
    if (file != kDownload) return host_.Read(file, buffer, capacity, count);
    return text_->Read(buffer, capacity, count);
}

int DownloadedInputFileSystem::Write(FileHandle file, const char* bytes, std::size_t count) {
    return file == kDiscarded ? 0 : host_.Write(file, bytes, count);
}

int DownloadedInputFileSystem::Close(FileHandle file) {
    if (file == kDownload) {
        text_.reset();
        return 0;
    }
    return file == kDiscarded ? 0 : host_.Close(file);
}

bool DownloadedInputFileSystem::IsCharacterDevice(FileHandle file) {
    // The reserved handles are answered first, as the host never opened them.
    return file != kDownload && file != kDiscarded && host_.IsCharacterDevice(file);
}

}  // namespace marrowick
