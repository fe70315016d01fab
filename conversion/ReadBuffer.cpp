// Reading a byte source piece by piece onto the end of a buffer.
#include "conversion/ReadBuffer.h"

namespace marrowick {

int ReadBuffer::ReadUntil(std::size_t index, std::size_t piece, bool& held) {
    held = false;
    while (index >= bytes_.size()) {
        if (ended_) return 0;
        // Read into a piece of its own and appended: growing the buffer by a
        // whole piece first would clear 64 KiB for every short header line
        // that recognition tries.
        if (pieceSize_ < piece) {
            piece_ = std::make_unique_for_overwrite<char[]>(piece);
            pieceSize_ = piece;
        }
        std::size_t received = 0;
        const int code = source_.Read(piece_.get(), piece, received);
        if (code != 0) return code;
        bytes_.append(piece_.get(), received);
        ended_ = received == 0;
    }
    held = true;
    return 0;
}

}  // namespace marrowick
