// The bytes of a byte source, read in pieces onto the end of a buffer: the
// one place where an export's bytes are read, whether kept whole or streamed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "conversion/ByteSource.h"

namespace marrowick {

// The bytes of a source read so far, from the first not yet dropped.
class ReadBuffer {
  public:
    explicit ReadBuffer(ByteSource& source) noexcept : source_(source) {}

    // Makes the byte at `index` held, reading pieces of `piece` bytes onto the
    // end until it is; `held` false when the source ends first or a read
    // fails. Returns 0 or the code of the failed read, of which nothing is
    // kept: the next call reads again. Nothing is read once the source ended.
    int Reach(std::size_t index, std::size_t piece, bool& held) {
        held = index < bytes_.size();
        return held ? 0 : ReadUntil(index, piece, held);
    }

    char operator[](std::size_t index) const noexcept { return bytes_[index]; }
    std::size_t Size() const noexcept { return bytes_.size(); }
    const std::string& Bytes() const noexcept { return bytes_; }
    // Whether a read met the end of the source.
    bool Ended() const noexcept { return ended_; }

    // Drops the bytes held; the next piece comes at index 0.
    void Clear() noexcept { bytes_.clear(); }
    // The bytes held, taken out.
    std::string Take() noexcept { return std::move(bytes_); }

  private:
    int ReadUntil(std::size_t index, std::size_t piece, bool& held);

    ByteSource& source_;
    std::string bytes_;
    std::unique_ptr<char[]> piece_;
    std::size_t pieceSize_ = 0;
    bool ended_ = false;
};

}  // namespace marrowick
