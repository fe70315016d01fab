#pragma once

// The price list file with its 128-byte output buffer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "conversion/CopyShort.h"
#include "conversion/FileLayer.h"
#include "conversion/PendingIoCode.h"

namespace marrowick {

// The open price list file with its 128-byte output buffer. Nothing here
// throws: a failed write-out or release records its code in `pending`.
// Its line end is CR LF or LF, as the program that reads the file wants.
// A writer still open when destroyed (a run that failed) releases its file
// without writing out what the buffer still holds.
class PriceListWriter {
  public:
    static constexpr std::size_t kBufferSize = 128;

    PriceListWriter(FileSystem& files, FileHandle file, PendingIoCode& pending,
                    std::string_view lineEnd = "\r\n");
    ~PriceListWriter();
    PriceListWriter(const PriceListWriter&) = delete;
    PriceListWriter& operator=(const PriceListWriter&) = delete;

    // Appends the bytes; a full buffer is written out at once, mid-text if need be.
    void WriteText(std::string_view text) {
        // A text that leaves room behind it cannot fill the buffer.
        if (text.size() < kBufferSize - count_) {
            CopyShort(buffer_.data() + count_, text.data(), text.size());
            count_ += text.size();
        } else {
            FillBuffer(text);
        }
    }
    // Where a line of at most kLineRoom bytes, its line end included, is
    // put straight into the buffer (the bytes behind it, up to kLineRoom,
    // may be written over); TakeLine then appends the line put there, as
    // WriteText and WriteLineEnd would: what fills the buffer is written out
    // at once, and the rest of the line begins the next.
    static constexpr std::size_t kLineRoom = 96;
    static_assert(kLineRoom < kBufferSize, "a line taken fills the buffer at most once");
    char* LineRoom() noexcept { return buffer_.data() + count_; }
    void TakeLine(std::size_t size) {
        count_ += size;
        if (count_ >= kBufferSize) WriteOutFull();
        if (characterDevice_) WriteOut();
    }
    std::string_view LineEnd() const noexcept { return lineEnd_; }
    // Appends the line end; a character device then gets the buffer written out.
    void WriteLineEnd() {
        const std::size_t size = lineEnd_.size();
        if (kBufferSize - count_ > size) {
            buffer_[count_] = lineEnd_[0];
            if (size == 2) buffer_[count_ + 1] = lineEnd_[1];
            count_ += size;
        } else {
            FillBuffer(lineEnd_);
        }
        if (characterDevice_) WriteOut();
    }
    // Writes out the buffer.
    void Flush();
    // Writes out the buffer, then releases the file; a failed write-out
    // keeps the file open (the destructor then releases it).
    void Close();

  private:
    // Appends a text that fills the buffer at least once, writing out each time.
    void FillBuffer(std::string_view text);
    // Writes out the full buffer that a line taken has filled, keeping the
    // rest of the line for the next.
    void WriteOutFull();
    // Hands the buffer to the host in one write and empties it first, so
    // refused bytes are lost. Returns the code it recorded, or 0.
    int WriteOut();

    FileSystem& files_;
    FileHandle file_;
    PendingIoCode& pending_;
    bool open_ = true;
    bool characterDevice_;
    std::string_view lineEnd_;  // CR LF or LF
    // Fewer than kBufferSize bytes between calls; a line taken lies behind them.
    std::array<char, kBufferSize + kLineRoom> buffer_{};
    std::size_t count_ = 0;
};

}  // namespace marrowick
