#pragma once

// A copy of the few bytes of a field, a price or a line.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace marrowick {

// Copies `size` bytes from `from` (not overlapping `out`) and returns the end
// of the copy. Up to 32 bytes take at most two fixed-size moves that may
// overlap each other: for the few bytes of a price line, a library call with
// its size dispatch costs more than the copy itself.
inline char* CopyShort(char* out, const char* from, std::size_t size) noexcept {
    const auto moves = [&]<std::size_t Width>() {
        unsigned char head[Width];
        unsigned char tail[Width];
        std::memcpy(head, from, Width);
        std::memcpy(tail, from + size - Width, Width);
        std::memcpy(out, head, Width);
        std::memcpy(out + size - Width, tail, Width);
    };
    if (size >= 16) {
        if (size <= 32) {
            moves.template operator()<16>();
        } else {
            std::memcpy(out, from, size);
        }
    } else if (size >= 8) {
        moves.template operator()<8>();
    } else if (size >= 4) {
        moves.template operator()<4>();
    } else {
        for (std::size_t i = 0; i < size; ++i) out[i] = from[i];
    }
    return out + size;
}

}  // namespace marrowick
