#include <cstdint>
#include <string_view>

#include "conversion/Failures.h"
#include "conversion/PriceLines.h"

namespace marrowick {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::int32_t ParseIntegerText(std::string_view text) {
    // The text ends at its first NUL; the message still names all of it.
    const std::string_view digits = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < digits.size() && digits[i] == ' ') ++i;
    if (i == digits.size()) throw IntegerTextError(text);

    bool hexadecimal = false;
    bool negative = false;
    const char first = digits[i];
    if (first == '-' || first == '+') {
        negative = first == '-';
        ++i;
    } else if (first == '$' || first == 'x' || first == 'X') {
        hexadecimal = true;
        ++i;
    } else if (first == '0' && i + 1 < digits.size() &&
               (digits[i + 1] == 'x' || digits[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }
    if (i == digits.size()) throw IntegerTextError(text);

    std::uint32_t value = 0;
    if (hexadecimal) {
        for (; i < digits.size(); ++i) {
            const int digit = HexDigit(digits[i]);
            if (digit < 0 || value > 0x0FFFFFFFu) throw IntegerTextError(text);
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // The 32-bit pattern read as two's complement: $FFFFFFFF is -1.
        return static_cast<std::int32_t>(value);
    }
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9' || value > 214748364u) throw IntegerTextError(text);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        if (value > 2147483648u) throw IntegerTextError(text);
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > 2147483647u) throw IntegerTextError(text);
    return static_cast<std::int32_t>(value);
}

}  // namespace marrowick
