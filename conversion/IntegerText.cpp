// The integer text rule for the base unit and the month values.
#include "conversion/IntegerText.h"

#include <cstdint>
#include <string_view>

#include "conversion/Failures.h"

namespace marrowick {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::int32_t ParseIntegerTextByRule(std::string_view text) {
    // Every value of a table is blanks, then at most nine decimal digits and
    // nothing else: read at once, as the rule below reads it (nine digits
    // cannot overflow). Anything else takes the rule.
    {
        std::size_t i = 0;
        while (i < text.size() && text[i] == ' ') ++i;
        if (i < text.size() && text.size() - i <= 9) {
            std::uint32_t value = 0;
            std::size_t j = i;
            for (; j < text.size(); ++j) {
                const auto digit =
                    static_cast<std::uint32_t>(static_cast<unsigned char>(text[j])) - '0';
                if (digit > 9) break;
                value = value * 10 + digit;
            }
            if (j == text.size()) return static_cast<std::int32_t>(value);
        }
    }

    // The text ends at its first NUL or at its last byte, whichever comes
    // first: At() reads a NUL past the last byte, so every test of the end
    // is one compare with 0 and no separate search for the NUL is needed.
    const auto At = [text](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
    std::size_t i = 0;
    while (At(i) == ' ') ++i;
    const char first = At(i);
    if (first == '\0') throw IntegerTextError(text);

    bool hexadecimal = false;
    bool negative = false;
    if (first == '-' || first == '+') {
        negative = first == '-';
        ++i;
    } else if (first == '$' || first == 'x' || first == 'X') {
        hexadecimal = true;
        ++i;
    } else if (first == '0' && (At(i + 1) == 'x' || At(i + 1) == 'X')) {
        hexadecimal = true;
        i += 2;
    }
    if (At(i) == '\0') throw IntegerTextError(text);

    std::uint32_t value = 0;
    if (hexadecimal) {
        for (char c; (c = At(i)) != '\0'; ++i) {
            const int digit = HexDigit(c);
            if (digit < 0 || value > 0x0FFFFFFFu) throw IntegerTextError(text);
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // The 32-bit pattern read as two's complement: $FFFFFFFF is -1.
        return static_cast<std::int32_t>(value);
    }
    for (char c; (c = At(i)) != '\0'; ++i) {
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

std::int32_t ParseBaseUnit(std::string_view text, MessageEncoding encoding) {
    try {
        return ParseIntegerText(text);
    } catch (const IntegerTextError&) {
        throw IntegerTextError(text, encoding);
    }
}

}  // namespace marrowick
