#pragma once

// The digits of a price below 100, in line where a run prices its values.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace marrowick {

// The eight decimal digits of `n` (below 10^8, leading zeros kept) as eight
// bytes, the first digit in the lowest byte: both halves of four digits, then
// the four pairs, then the eight digits are split in one register at a time.
inline std::uint64_t EightDigits(std::uint64_t n) noexcept {
    // n / 10,000 as one product: exact below 3 * 10^10.
    const std::uint64_t high = (n * 3'518'437'209u) >> 45;
    std::uint64_t v = high | (n - high * 10'000) << 32;
    std::uint64_t q = (v * 10'486) >> 20 & 0x0000'007F'0000'007Fu;  // / 100 below 10,000
    v = q | (v - q * 100) << 16;
    q = (v * 103) >> 10 & 0x000F'000F'000F'000Fu;  // / 10 below 100
    v = q | (v - q * 10) << 8;
    return v + 0x3030'3030'3030'3030u;
}

// The text of a price of `millionths` (below 10^8: below 100) with six
// decimals, written so that it ends at `end`; for little-endian hosts only (the
// callers test std::endian). The
// last eight digits come from one register, the point put in after the
// units digit.
inline std::string_view PutPriceBelowHundred(std::uint64_t millionths, char* end) noexcept {
    const std::uint64_t digits = EightDigits(millionths);
    // d1 '.' d2 ... d7: the units digit moved down a byte, the point after it.
    const std::uint64_t units =
        (digits & ~std::uint64_t{0xFFFF}) | (digits >> 8 & 0xFF) | std::uint64_t{'.'} << 8;
    char* p = end - 8;
    std::memcpy(p, &units, 8);
    if (millionths >= 10'000'000) *--p = static_cast<char>(digits & 0xFF);  // the tens
    return {p, static_cast<std::size_t>(end - p)};
}

}  // namespace marrowick
