#pragma once

// A bonds file of many bonds for the benchmarks: E, EE and I bonds, paper
// and electronic, spread over every issue year of the values.

#include <filesystem>
#include <fstream>
#include <string>

namespace marrowick::bench {

inline void WriteBondsFile(const std::filesystem::path& path, int count) {
    std::ofstream out(path, std::ios::binary);
    out << "Series,Denomination,Issue Date,Serial Number,Form\r\n";
    const char* series[] = {"EE", "I", "E", "EE", "I"};
    for (int i = 0; i < count; ++i) {
        const std::string kind = series[i % 5];
        const int year = kind == "E" ? 1941 + i % 39 : kind == "I" ? 1999 + i % 23 : 1980 + i % 43;
        const bool electronic = kind != "E" && i % 3 == 0;
        out << kind << "," << (electronic ? "137.42" : "100") << "," << (1 + i % 12) / 10
            << (1 + i % 12) % 10 << "/" << (kind == "E" && year == 1941 ? 1942 : year) << ",S" << i
            << "," << (electronic ? "electronic" : "paper") << "\r\n";
    }
}

}  // namespace marrowick::bench
