#pragma once

// The integer text rule for the base unit and the month values.

#include <cstdint>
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
    if (text.size() == 6) {
        std::uint32_t value = 0;
        std::uint32_t notDigit = 0;
        for (const char c : text) {
            const std::uint32_t digit = static_cast<unsigned char>(c) - std::uint32_t{'0'};
            notDigit |= digit > 9 ? 1 : 0;
            value = value * 10 + digit;
        }
        if (notDigit == 0) return static_cast<std::int32_t>(value);
    }
    return ParseIntegerTextByRule(text);
}

// The base unit as typed, by the same rule; a refusal quotes it as
// `encoding` says its bytes read.
std::int32_t ParseBaseUnit(std::string_view text, MessageEncoding encoding);

}  // namespace marrowick
