// Time and peak memory of marrowick-convert on Fiscal Data exports: the real
// month and a long history made from it (each month's amounts shifted so
// that no two months agree), against two baselines measured in the same run:
// the classic value file of a month, and a document parse of the same export
// (what reading an export cost when it was parsed whole into a tree). Then
// the same history downloaded whole (--fetch all) from the tests' local API,
// against the bytes it downloads; and last the converter's whole run on a
// real value file against the I/O floor program, which starts, reads and
// writes as it does and converts nothing, alternating many short runs.
//
// Usage: marrowick-bench-export [--months N] [--runs N] [--starts N] [--dir DIR]
//   --starts  alternating runs of the converter and the floor (default 40)
//   --months  months of the history (default 400)
//   --runs    timed runs of each, the best and the median reported (default 3)
//   --dir     existing folder for the files (default: a new temporary one)
// The local API runs as a program of its own (marrowick-local-api), so that
// the server's memory is not counted as the converter's. With --parse FILE
// it only parses FILE into a document and exits: the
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

#include "SyntheticBonds.h"
#include "tests/support/HistoryRecords.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Measure {
    double seconds;
    long peakKiB;
    double cpuSeconds;
};

// Runs `arguments` as a child and measures its wall time, peak resident memory
// and processor time (its own, not a server's it talks to).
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
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {took.count(), usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether two files hold the same bytes, read piece by piece: holding two
// price lists of a history whole would leave this process large, and a
// child measured after it would inherit that peak.
bool SameBytes(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    std::vector<char> pieceA(1 << 16);
    std::vector<char> pieceB(1 << 16);
    while (inA && inB) {
        inA.read(pieceA.data(), static_cast<std::streamsize>(pieceA.size()));
        inB.read(pieceB.data(), static_cast<std::streamsize>(pieceB.size()));
        if (inA.gcount() != inB.gcount() ||
            !std::equal(pieceA.begin(), pieceA.begin() + inA.gcount(), pieceB.begin()))
            return false;
    }
    return inA.eof() && inB.eof();
}

// The local API in a process of its own: its address, and the bytes it
// sent once it has been stopped.
class ServerProcess {
  public:
    explicit ServerProcess(std::size_t months) {
        int toServer[2];
        int fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(toServer[0], STDIN_FILENO);
            ::dup2(fromServer[1], STDOUT_FILENO);
            for (const int fd : {toServer[0], toServer[1], fromServer[0], fromServer[1]})
                ::close(fd);
            const std::string count = std::to_string(months);
            // Pages made once and sent again: the runs time the converter,
            // not the server's making of its pages.
            ::execl(MARROWICK_LOCAL_API, MARROWICK_LOCAL_API, "--months", count.c_str(),
                    "--keep-answers", "1", nullptr);
            ::_exit(127);
        }
        ::close(toServer[0]);
        ::close(fromServer[1]);
        input_ = toServer[1];
        output_ = ::fdopen(fromServer[0], "r");
        apiBase_ = Line();
    }
    ~ServerProcess() {
        if (input_ >= 0) Stop();
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& ApiBase() const { return apiBase_; }
    // Stops the server; the bytes of every answer it sent.
    std::size_t Stop() {
        ::close(input_);
        input_ = -1;
        const std::string bytes = Line();
        std::fclose(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return bytes.empty() ? 0 : std::stoul(bytes);
    }

  private:
    std::string Line() {
        char line[256] = "";
        if (std::fgets(line, sizeof line, output_) == nullptr) return {};
        std::string text(line);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    std::FILE* output_ = nullptr;
    std::string apiBase_;
};

struct Figures {
    double bestSeconds;
    double medianSeconds;
    long peakKiB;
    double medianCpuSeconds;
};

Figures Repeat(int runs, const std::vector<std::string>& arguments) {
    std::vector<double> seconds;
    std::vector<double> cpu;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Measure measure = RunChild(arguments);
        seconds.push_back(measure.seconds);
        cpu.push_back(measure.cpuSeconds);
        peak = std::max(peak, measure.peakKiB);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    return {seconds.front(), seconds[seconds.size() / 2], peak, cpu[cpu.size() / 2]};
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
    int starts = 40;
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
            history["data"] = marrowick::test::HistoryRecords(history["data"], "2023-05",
                                                              std::stoul(argv[i + 2]));
            history["meta"]["count"] = history["data"].size();
            history["meta"]["total-count"] = history["data"].size();
            std::ofstream(argv[i + 1], std::ios::binary) << history.dump();
            return 0;
        }
        if (option == "--months") months = std::stoul(argv[i + 1]);
        if (option == "--runs") runs = std::stoi(argv[i + 1]);
        if (option == "--starts") starts = std::stoi(argv[i + 1]);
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
    const std::uintmax_t wholeBytes = fs::file_size(output);
    const std::uintmax_t lines = records * 12;
    if (fs::file_size(output) == 0) throw std::runtime_error("the history gave no price list");
    const Figures tree = Repeat(runs, {self.string(), "--parse", historyFile.string()});
    Print("history parsed as a tree (baseline)", fs::file_size(historyFile), tree);

    // The same history from the local API, in pages of 10,000 as the
    // Treasury's answers come.
    std::size_t downloaded = 0;
    Figures fetched{};
    const fs::path saved = folder / "saved.json";
    const fs::path fetchedList = folder / "fetched.csv";
    {
        ServerProcess server(months);
        // Once first, keeping what it downloaded (the server makes its pages).
        RunChild({MARROWICK_CONVERT_TESTING, "--api-base", server.ApiBase(), "--save-download",
                  saved.string(), "--fetch", "all", fetchedList.string()});
        fetched = Repeat(runs, {MARROWICK_CONVERT_TESTING, "--api-base", server.ApiBase(),
                                "--fetch", "all", fetchedList.string()});
        downloaded = server.Stop() / static_cast<std::size_t>(runs + 1);
    }
    Print("history, downloaded whole", downloaded, fetched);
    // The same records from the saved download: what the download adds to
    // reading them is the requests and the checks.
    const Figures fromSaved = Repeat(runs, {MARROWICK_CONVERT, saved.string(), output.string()});
    Print("history, its saved download", fs::file_size(saved), fromSaved);
    if (!SameBytes(output, fetchedList)) {
        throw std::runtime_error("the download and its saved file give different price lists");
    }

    // A report of a thousand bonds from the whole history: the valuation
    // keeps two months of the table, so its memory is the conversion's and
    // the bonds'.
    const fs::path bonds = folder / "bonds.csv";
    marrowick::bench::WriteBondsFile(bonds, 1000);
    const fs::path reportFile = folder / "report.csv";
    const Figures report = Repeat(runs, {MARROWICK_CONVERT, "--bonds", bonds.string(), "--report",
                                         historyFile.string(), reportFile.string()});
    Print("report of 1000 bonds, history", fs::file_size(historyFile), report);

    // The tax year 2022 of the same thousand bonds from the whole history,
    // against their report.
    const fs::path taxFile = folder / "tax.csv";
    const Figures tax = Repeat(runs, {MARROWICK_CONVERT, "--bonds", bonds.string(), "--tax-year",
                                      "2022", historyFile.string(), taxFile.string()});
    Print("tax year 2022 of 1000 bonds, history", fs::file_size(historyFile), tax);

    // The plan of the same thousand bonds over the whole history.
    const fs::path planFile = folder / "plan.csv";
    const Figures plan = Repeat(runs, {MARROWICK_CONVERT, "--bonds", bonds.string(), "--plan",
                                       historyFile.string(), planFile.string()});
    Print("plan of 1000 bonds, history", fs::file_size(historyFile), plan);

    // A price list of only the symbols of ten thousand bonds against the
    // whole list of the same history: the held test costs less than the
    // lines it leaves out.
    const fs::path manyBonds = folder / "bonds-10000.csv";
    marrowick::bench::WriteBondsFile(manyBonds, 10000);
    const fs::path heldList = folder / "held.csv";
    const Figures held = Repeat(runs, {MARROWICK_CONVERT, "--bonds", manyBonds.string(),
                                       historyFile.string(), heldList.string()});
    Print("held-only list of 10000 bonds, history", fs::file_size(historyFile), held);

    // Start, read, convert, write: the converter against the floor on the
    // real June 2021 file, alternating, medians of many short runs.
    std::vector<double> convert;
    std::vector<double> floor;
    for (int i = 0; i < starts; ++i) {
        convert.push_back(
            RunChild({MARROWICK_CONVERT, MARROWICK_CLASSIC_FILE, output.string()}).seconds);
        floor.push_back(
            RunChild({MARROWICK_IO_FLOOR, MARROWICK_CLASSIC_FILE, output.string()}).seconds);
    }
    std::sort(convert.begin(), convert.end());
    std::sort(floor.begin(), floor.end());
    const double convertMedian = convert[convert.size() / 2];
    const double floorMedian = floor[floor.size() / 2];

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
    std::cout << "peak memory, history downloaded: " << fetched.peakKiB / 1024.0 << " MiB, "
              << (static_cast<double>(fetched.peakKiB) * 1024 - static_cast<double>(downloaded)) /
                     (1 << 20)
              << " MiB above the " << static_cast<double>(downloaded) / (1 << 20)
              << " MiB downloaded\n";
    std::cout << "time, history downloaded whole / converting its saved download: "
              << fetched.medianSeconds / fromSaved.medianSeconds << " (byte-identical lists)\n";
    // The wall time includes the local server's sending its pages (made
    // before the timed runs); the converter's own processor time is what
    // the download adds.
    std::cout << "processor time of the converter, history downloaded whole / converting its "
                 "saved download: "
              << fetched.medianCpuSeconds / fromSaved.medianCpuSeconds << "\n";
    std::cout << "peak memory, report of 1000 bonds / conversion of the history: "
              << static_cast<double>(report.peakKiB) / static_cast<double>(whole.peakKiB) << " ("
              << report.peakKiB << " against " << whole.peakKiB << " KiB, the bonds file "
              << fs::file_size(bonds) / 1024 << " KiB)\n";
    std::cout << "time, report of 1000 bonds / conversion of the history: "
              << report.medianSeconds / whole.medianSeconds << "\n";
    std::cout << "tax year of 1000 bonds: " << tax.medianSeconds << " s, " << tax.peakKiB / 1024.0
              << " MiB peak; against their report: time "
              << tax.medianSeconds / report.medianSeconds << ", peak memory "
              << static_cast<double>(tax.peakKiB) / static_cast<double>(report.peakKiB) << "\n";
    std::cout << "plan of 1000 bonds: " << plan.medianSeconds << " s, " << plan.peakKiB / 1024.0
              << " MiB peak; against their report: time "
              << plan.medianSeconds / report.medianSeconds << ", peak memory "
              << static_cast<double>(plan.peakKiB) / static_cast<double>(report.peakKiB) << "\n";
    std::cout << "time, held-only list of 10000 bonds / whole list of the history: "
              << held.medianSeconds / whole.medianSeconds << " (" << fs::file_size(heldList)
              << " against " << wholeBytes << " bytes)\n";
    std::cout << std::setprecision(1) << "start, real value file: converter "
              << convertMedian * 1000 << " ms, floor " << floorMedian * 1000 << " ms (medians of "
              << starts << ")\n";
    std::cout << std::setprecision(2)
              << "time, converter / floor on the real value file: " << convertMedian / floorMedian
              << " (goal: at most 1.2, " << (convertMedian / floorMedian <= 1.2 ? "met" : "NOT met")
              << ")\n";
    if (!dir) fs::remove_all(folder);
    return 0;
} catch (const std::exception& failure) {
    std::cerr << "marrowick-bench-export: " << failure.what() << "\n";
    return 1;
}
