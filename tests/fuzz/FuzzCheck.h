#pragma once

// The check the fuzz targets stop on.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace marrowick::test {

// Stops the fuzzer on a broken property, so that it saves the input.
inline void Require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace marrowick::test
