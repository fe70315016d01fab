// The price list file with its 128-byte output buffer.
#include "conversion/PriceListWriter.h"

#include <algorithm>
#include <cstring>

namespace marrowick {

PriceListWriter::PriceListWriter(FileSystem& files, FileHandle file, PendingIoCode& pending,
                                 std::string_view lineEnd)
    : files_(files),
      file_(file),
      pending_(pending),
      characterDevice_(files.IsCharacterDevice(file)),
      lineEnd_(lineEnd) {}

PriceListWriter::~PriceListWriter() {
    // A failed run: release the file, and let the bytes still buffered go.
    if (open_) files_.Close(file_);
}

void PriceListWriter::FillBuffer(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), kBufferSize - count_);
        std::memcpy(buffer_.data() + count_, text.data(), n);
        count_ += n;
        text.remove_prefix(n);
        if (count_ == kBufferSize) WriteOut();
    }
}

void PriceListWriter::WriteOutFull() {
    pending_.Record(files_.Write(file_, buffer_.data(), kBufferSize));
    count_ -= kBufferSize;
    // Fewer bytes than were written out: the two never overlap.
    CopyShort(buffer_.data(), buffer_.data() + kBufferSize, count_);
}

void PriceListWriter::Flush() { WriteOut(); }

void PriceListWriter::Close() {
    if (WriteOut() != 0) return;  // kept open; the destructor releases it
    open_ = false;
    pending_.Record(files_.Close(file_));
}

int PriceListWriter::WriteOut() {
    if (count_ == 0) return 0;
    const std::size_t n = count_;
    count_ = 0;
    const int code = files_.Write(file_, buffer_.data(), n);
    pending_.Record(code);
    return code;
}

}  // namespace marrowick
