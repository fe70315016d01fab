#pragma once

// A value file of well-formed rows, of any size, for the benchmarks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace marrowick::bench {

// Deterministic, well-formed redemption value rows in the classic fixed-width
// layout (83 bytes and CR LF). Each value month carries rows in the published
// order: series E, S, N and I, issue year descending. Value months run on
// from 1990-01 and wrap after 1000 years, so the four-digit fields stay four
// digits for any size. Values grow with the age of the issue month; issue
// months younger than a year read "NO PAY", unissued ones six blanks.
class SyntheticRows {
  public:
    static constexpr std::size_t kRowBytes = 85;

    // Appends the next row, line end included.
    void AppendRow(std::string& out);

  private:
    std::uint32_t NextRandom();

    std::uint64_t monthIndex_ = 0;  // value months since 1990-01
    int rowInMonth_ = 0;
    std::uint64_t random_ = 0x9E3779B97F4A7C15u;
};

// Writes whole rows to `path` until it holds at least `targetBytes`; returns
// the number of rows.
std::uint64_t WriteSyntheticValueFile(const std::filesystem::path& path, std::uint64_t targetBytes);

// `count` month values as the reader hands them on: the six-byte fields of
// synthetic rows, "NO PAY" and six blanks already turned into "0".
std::vector<std::string> SyntheticMonthValues(std::size_t count);

}  // namespace marrowick::bench
