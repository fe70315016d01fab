#pragma once

// Where a reader takes its bytes from: a file, or bytes prepared in memory;
// and the value rows a run reads, from a value file or an export.

#include <algorithm>
#include <cstddef>
#include <string>

#include "conversion/FileLayer.h"

namespace marrowick {

// Where the reader's bytes come from, one block per call: 0 or the error code
// of a failed read; `count` 0 at the end.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual int Read(char* buffer, std::size_t capacity, std::size_t& count) = 0;
};

// An open file as a byte source.
class FileByteSource final : public ByteSource {
  public:
    FileByteSource(FileSystem& files, FileHandle file) noexcept : files_(files), file_(file) {}
    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        return files_.Read(file_, buffer, capacity, count);
    }

  private:
    FileSystem& files_;
    FileHandle file_;
};

// The bytes a run's reader consumes: a classic value file itself, or the
// classic rows that the records of a Fiscal Data export (a file's or a
// download's) stand for.
class ValueSource : public ByteSource {
  public:
    // Raises the failure of the bad record at which an export's rows ended
    // early, or of an export without records, if any. The run calls it once
    // the reader has met the end of data.
    virtual void CheckComplete() {}
};

// Bytes held in memory (kept rows, a server's answer), read as a file's are.
// `text` must outlive the source.
class TextSource final : public ValueSource {
  public:
    explicit TextSource(const std::string& text) noexcept : text_(text) {}
    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        count = std::min(capacity, text_.size() - position_);
        text_.copy(buffer, count, position_);
        position_ += count;
        return 0;
    }

  private:
    const std::string& text_;
    std::size_t position_ = 0;
};

}  // namespace marrowick
