// Time and peak memory of marrowick-convert on Fiscal Data exports: the real
// month and a long history made from it (each month's amounts shifted so
// that no two months agree), against two baselines measured in the same run:
// the classic value file of a month, and a document parse of the same export
// (what reading an export cost when it was parsed whole into a tree).
//
// Usage: marrowick-bench-export [--months N] [--runs N] [--dir DIR]
//   --months  months of the history (default 400)
//   --runs    timed runs of each, the best and the median reported (default 3)
//   --dir     existing folder for the files (default: a new temporary one)
// With --parse FILE it only parses FILE into a document and exits: the
// baseline, run as a child like the converter. With --make-history FILE
// MONTHS it only writes the history: the measuring process stays small, so
// that its children start small (a child's peak counts what it inherits
// until it starts the program measured).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/HistoryRecords.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Measure {
    double seconds;
    long peakKiB;
};

// Runs `arguments` as a child and measures its wall time and peak resident memory.
Measure RunChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + arguments[0] + " " + arguments[1]);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    return {took.count(), usage.ru_maxrss};
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Figures {
    double bestSeconds;
    double medianSeconds;
    long peakKiB;
};

Figures Repeat(int runs, const std::vector<std::string>& arguments) {
    std::vector<double> seconds;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Measure measure = RunChild(arguments);
        seconds.push_back(measure.seconds);
        peak = std::max(peak, measure.peakKiB);
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2], peak};
}

void Print(const std::string& name, std::uintmax_t bytes, const Figures& figures) {
    std::cout << std::left << std::setw(34) << name << std::right << std::setw(12) << bytes
              << " bytes  best " << std::fixed << std::setprecision(3) << figures.bestSeconds
              << " s  median " << figures.medianSeconds << " s  peak " << figures.peakKiB
              << " KiB\n";
}

}  // namespace

int main(int argc, char** argv) try {
    std::size_t months = 400;
    int runs = 3;
    std::optional<fs::path> dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--parse") {
            // The baseline: the whole document as a tree, as exports were read.
            const Json document = Json::parse(ReadBytes(argv[i + 1]));
            return document.is_object() ? 0 : 1;
        }
        if (option == "--make-history" && i + 2 < argc) {
            Json history = Json::parse(ReadBytes(MARROWICK_MONTH_JSON));
            history["data"] = marrowick::testing::HistoryRecords(history["data"], "2023-05",
                                                                 std::stoul(argv[i + 2]));
            history["meta"]["count"] = history["data"].size();
            history["meta"]["total-count"] = history["data"].size();
            std::ofstream(argv[i + 1], std::ios::binary) << history.dump();
            return 0;
        }
        if (option == "--months") months = std::stoul(argv[i + 1]);
        if (option == "--runs") runs = std::stoi(argv[i + 1]);
        if (option == "--dir") dir = argv[i + 1];
    }
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path folder = dir ? *dir : fs::temp_directory_path() / "marrowick-bench-export";
    fs::create_directories(folder);

    const fs::path month = MARROWICK_MONTH_JSON;
    const fs::path historyFile = folder / "history.json";
    RunChild({self.string(), "--make-history", historyFile.string(), std::to_string(months)});
    const std::size_t records = Json::parse(ReadBytes(month))["data"].size() * months;
    const fs::path output = folder / "prices.csv";

    std::cout << "marrowick-convert on exports (" << runs << " runs each; " << months
              << " months in the history, " << records << " records)\n";
    const Figures classic =
        Repeat(runs, {MARROWICK_CONVERT, MARROWICK_CLASSIC_FILE, output.string()});
    Print("classic value file (baseline)", fs::file_size(MARROWICK_CLASSIC_FILE), classic);
    const Figures real = Repeat(runs, {MARROWICK_CONVERT, month.string(), output.string()});
    Print("real month, JSON", fs::file_size(month), real);
    const Figures whole = Repeat(runs, {MARROWICK_CONVERT, historyFile.string(), output.string()});
    Print("history, JSON", fs::file_size(historyFile), whole);
    const std::uintmax_t lines = records * 12;
    if (fs::file_size(output) == 0) throw std::runtime_error("the history gave no price list");
    const Figures tree = Repeat(runs, {self.string(), "--parse", historyFile.string()});
    Print("history parsed as a tree (baseline)", fs::file_size(historyFile), tree);

    std::cout << std::fixed << std::setprecision(2);
    std::cout << "price lines of the history: " << lines << "\n";
    std::cout << "peak memory, real month / classic file: "
              << static_cast<double>(real.peakKiB) / static_cast<double>(classic.peakKiB) << "\n";
    std::cout << "peak memory, history: " << whole.peakKiB / 1024.0 << " MiB for "
              << static_cast<double>(fs::file_size(historyFile)) / (1 << 20) << " MiB of JSON\n";
    std::cout << "peak memory, history / tree parse of it: "
              << static_cast<double>(whole.peakKiB) / static_cast<double>(tree.peakKiB) << "\n";
    std::cout << "time, history conversion / tree parse of it: "
              << whole.medianSeconds / tree.medianSeconds << "\n";
    if (!dir) fs::remove_all(folder);
    return 0;
} catch (const std::exception& failure) {
    std::cerr << "marrowick-bench-export: " << failure.what() << "\n";
    return 1;
}
