#pragma once

// The integer text rule for the base unit and the month values.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/Failures.h"

namespace marrowick {

// The integer text rule for the base unit and every month value: leading
// blanks, then a decimal number with an optional sign, or a hexadecimal one
// after "$", "x", "X" or "0x"/"0X"; the text ends at its first NUL byte.
// Throws IntegerTextError naming the whole text as handed in.
std::int32_t ParseIntegerTextByRule(std::string_view text);

// ParseIntegerTextByRule, with six decimal digits (a table's month value)
// read at once, in line.
inline std::int32_t ParseIntegerText(std::string_view text) {
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() == 6) {
            // The six bytes in a word, the first the lowest: each less '0' is
            // a digit exactly when neither it nor it plus 0x76 reaches 0x80
            // (a byte below '0' borrows, and is caught, itself reaching it).
            std::uint32_t head;
            std::uint16_t rest;
            std::memcpy(&head, text.data(), 4);
            std::memcpy(&rest, text.data() + 4, 2);
            const std::uint64_t d = (head | std::uint64_t{rest} << 32) - 0x3030'3030'3030u;
            if (((d | (d + 0x7676'7676'7676u)) & 0x8080'8080'8080u) == 0) {
                // Pairs: ten times each digit plus the one after it, in 16 bits.
                const std::uint64_t pairs = (d * 10 + (d >> 8)) & 0x0000'00FF'00FF'00FFu;
                return static_cast<std::int32_t>((pairs & 0xFF) * 10'000 +
                                                 (pairs >> 16 & 0xFF) * 100 + (pairs >> 32));
            }
        }
    }
    return ParseIntegerTextByRule(text);
}

// The base unit as typed, by the same rule; a refusal quotes it as
// `encoding` says its bytes read.
std::int32_t ParseBaseUnit(std::string_view text, MessageEncoding encoding);

}  // namespace marrowick
