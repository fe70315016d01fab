// Reading a byte source piece by piece onto the end of a buffer.
#include "conversion/ReadBuffer.h"

namespace marrowick {

int ReadBuffer::ReadUntil(std::size_t index, std::size_t piece, bool& held) {
    held = false;
    while (index >= bytes_.size()) {
        if (ended_) return 0;
        const std::size_t size = bytes_.size();
        bytes_.resize(size + piece);
        std::size_t received = 0;
        const int code = source_.Read(bytes_.data() + size, piece, received);
        bytes_.resize(code == 0 ? size + received : size);
        if (code != 0) return code;
        ended_ = received == 0;
    }
    held = true;
    return 0;
}

}  // namespace marrowick
