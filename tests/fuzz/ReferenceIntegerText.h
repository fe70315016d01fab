#pragma once

// A plain reference of the integer text rule for the fuzz targets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowick::test {

// The integer text rule written the plain way, to check the real one against:
// the exact value is gathered (saturating far above 32 bits) and only then
// compared with the range, instead of testing for overflow digit by digit.
inline std::optional<std::int32_t> ReferenceIntegerText(std::string_view text) {
    std::string_view rest = text;
    if (const auto nul = rest.find('\0'); nul != std::string_view::npos) rest = rest.substr(0, nul);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

    int base = 10;
    bool negative = false;
    if (rest.starts_with("-")) {
        negative = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with("+")) {
        rest.remove_prefix(1);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    }
    if (rest.empty()) return std::nullopt;

    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : rest) {
        int digit = 16;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > kSaturated) value = kSaturated;
    }

    if (base == 16) {
        if (value > 0xFFFFFFFFu) return std::nullopt;
        // The 32-bit pattern as two's complement.
        return value > 0x7FFFFFFFu ? static_cast<std::int32_t>(static_cast<std::int64_t>(value) -
                                                               (std::int64_t{1} << 32))
                                   : static_cast<std::int32_t>(value);
    }
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

// The message of a refused integer text.
inline std::string IntegerTextMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

}  // namespace marrowick::test
