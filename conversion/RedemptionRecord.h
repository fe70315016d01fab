#pragma once

// One row of the value file as the reader fills it.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace marrowick {

// What a month's value field held before it was read as a number: a value,
// "NO PAY" (the bond cannot be cashed yet), or nothing (no bond of that issue
// month exists: six blanks, or a field left off the end of its line).
enum class MonthValueKind : unsigned char { Value, NoPay, Blank };

// A month value's text, at most six bytes, kept in place: a run replaces
// twelve of them in every row.
class MonthValueText {
  public:
    static constexpr std::size_t kCapacity = 6;

    // `size` is at most kCapacity.
    void Assign(const char* bytes, std::size_t size) noexcept {
        std::memcpy(bytes_.data(), bytes, size);
        size_ = static_cast<unsigned char>(size);
    }
    void Assign(std::string_view text) noexcept { Assign(text.data(), text.size()); }
    std::string_view View() const noexcept { return {bytes_.data(), size_}; }
    operator std::string_view() const noexcept { return View(); }

  private:
    std::array<char, kCapacity> bytes_{};
    unsigned char size_ = 0;
};

// One row of the redemption value file as read. Each read replaces its field
// entirely, so one instance serves every row of a run.
struct RedemptionRecord {
    char seriesLetter = 0;
    std::string seriesText;                      // "EE" for N, else the letter itself
    std::string valueYear;                       // at most 4 bytes
    std::string valueMonth;                      // at most 2 bytes
    std::string issueYear;                       // at most 4 bytes
    std::array<MonthValueText, 12> monthValues;  // [0] is issue month 01
    std::array<MonthValueKind, 12> monthKinds{};
};

}  // namespace marrowick
