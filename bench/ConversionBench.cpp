// Times a whole conversion of a large synthetic value file against a floor
// program that makes the same file system calls with the same byte counts and
// writes the same bytes, but parses and formats nothing. Their ratio is the
// price of the conversion work on top of its unavoidable I/O.
//
// Usage: marrowick-bench-conversion [--megabytes N] [--runs N] [--dir DIR]
//   --megabytes  size of the synthetic input (default 100)
//   --runs       timed runs of each program, best and median reported (default 5)
//   --dir        existing folder for the temporary files (default: a new one
//                in the system's temporary folder, removed at the end)

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SyntheticValueFile.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/FileLayer.h"

namespace marrowick::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlockSize = 128;  // the reader's block and the writer's buffer
constexpr std::string_view kBaseUnit = "100";
constexpr double kGoalRatio = 1.15;

// One file system call of a run, as the floor replays it: 0 is a read of one
// block, any other number a write of that many bytes.
using IoSchedule = std::vector<std::uint32_t>;

struct Options {
    std::uint64_t megabytes = 100;
    int runs = 5;
    std::optional<fs::path> dir;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(arg));
        const char* value = argv[++i];
        if (arg == "--megabytes") {
            options.megabytes = std::stoull(value);
        } else if (arg == "--runs") {
            options.runs = std::stoi(value);
        } else if (arg == "--dir") {
            options.dir = fs::path(value);
        } else {
            throw std::invalid_argument("unknown option " + std::string(arg));
        }
    }
    if (options.megabytes == 0 || options.runs < 1)
        throw std::invalid_argument("--megabytes and --runs must be at least 1");
    return options;
}

// Forwards to the host file system and records every call of one run: the
// sequence of reads and writes and the bytes written.
class RecordingFileSystem final : public FileSystem {
  public:
    explicit RecordingFileSystem(FileSystem& host) : host_(host) {}

    int OpenForReading(const std::string& path, FileHandle& file) override {
        return host_.OpenForReading(path, file);
    }
    int OpenForWriting(const std::string& path, FileHandle& file) override {
        return host_.OpenForWriting(path, file);
    }
    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override {
        if (capacity != kBlockSize) ++otherReads_;
        schedule_.push_back(0);
        return host_.Read(file, buffer, capacity, count);
    }
    int Write(FileHandle file, const char* bytes, std::size_t count) override {
        schedule_.push_back(static_cast<std::uint32_t>(count));
        written_.append(bytes, count);
        return host_.Write(file, bytes, count);
    }
    int Close(FileHandle file) override { return host_.Close(file); }
    bool IsCharacterDevice(FileHandle file) override {
        ++characterDeviceQueries_;
        return host_.IsCharacterDevice(file);
    }

    const IoSchedule& Schedule() const { return schedule_; }
    const std::string& Written() const { return written_; }
    std::size_t OtherReads() const { return otherReads_; }
    std::size_t CharacterDeviceQueries() const { return characterDeviceQueries_; }

  private:
    FileSystem& host_;
    IoSchedule schedule_;
    std::string written_;
    std::size_t otherReads_ = 0;
    std::size_t characterDeviceQueries_ = 0;
};

// The calls a run is designed to make, derived from the row boundaries alone:
// the input is read block by block as far as the row's line end, then the
// row's twelve lines go through a 128-byte buffer that is written out when
// full and flushed after the row; a last read finds the end of the file.
IoSchedule DesignedSchedule(std::string_view input, std::string_view output) {
    IoSchedule schedule;
    std::size_t inputRead = 0;
    std::size_t inputPos = 0;
    std::size_t outputPos = 0;
    std::size_t buffered = 0;
    while (inputPos < input.size()) {
        const std::size_t lineEnd = input.find("\r\n", inputPos);
        if (lineEnd == std::string_view::npos) throw std::runtime_error("input row without CR LF");
        inputPos = lineEnd + 2;
        for (; inputRead < inputPos; inputRead += kBlockSize) schedule.push_back(0);

        std::size_t rowEnd = outputPos;
        for (int line = 0; line < 12; ++line) {
            rowEnd = output.find("\r\n", rowEnd);
            if (rowEnd == std::string_view::npos) throw std::runtime_error("output row cut short");
            rowEnd += 2;
        }
        for (std::size_t rowBytes = rowEnd - outputPos; rowBytes > 0;) {
            const std::size_t take = std::min(rowBytes, kBlockSize - buffered);
            buffered += take;
            rowBytes -= take;
            if (buffered == kBlockSize) {
                schedule.push_back(static_cast<std::uint32_t>(kBlockSize));
                buffered = 0;
            }
        }
        if (buffered > 0) schedule.push_back(static_cast<std::uint32_t>(buffered));
        buffered = 0;
        outputPos = rowEnd;
    }
    if (outputPos != output.size()) throw std::runtime_error("output longer than its rows");
    schedule.push_back(0);
    return schedule;
}

struct ScheduleCounts {
    std::size_t reads = 0;
    std::size_t writes = 0;
    std::size_t fullWrites = 0;
};

ScheduleCounts Count(const IoSchedule& schedule) {
    ScheduleCounts counts;
    for (const std::uint32_t call : schedule) {
        if (call == 0) {
            ++counts.reads;
        } else {
            ++counts.writes;
            if (call == kBlockSize) ++counts.fullWrites;
        }
    }
    return counts;
}

void Require(int code, const char* what) {
    if (code != 0) throw std::runtime_error(std::string(what) + " failed: " + FileIoMessage(code));
}

// The floor: the designed calls with precomputed bytes, through the same file
// layer as the conversion, so it differs only in the absence of parsing,
// arithmetic and formatting.
void RunFloor(FileSystem& files, const fs::path& inputPath, const fs::path& outputPath,
              const IoSchedule& schedule, const std::string& bytes) {
    FileHandle input = 0;
    FileHandle output = 0;
    Require(files.OpenForReading(inputPath.string(), input), "open input");
    Require(files.OpenForWriting(outputPath.string(), output), "open output");
    volatile bool characterDevice = files.IsCharacterDevice(output);
    static_cast<void>(characterDevice);
    std::array<char, kBlockSize> block{};
    std::size_t count = 0;
    const char* next = bytes.data();
    for (const std::uint32_t call : schedule) {
        if (call == 0) {
            Require(files.Read(input, block.data(), block.size(), count), "read");
        } else {
            Require(files.Write(output, next, call), "write");
            next += call;
        }
    }
    Require(files.Close(input), "close input");
    Require(files.Close(output), "close output");
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// Wall time and processor time (user and system) of one timed run. On a
// shared machine the processor time shows what another load hides in the wall
// time; on Windows std::clock is wall time, so the two then agree.
struct Timing {
    double wall = 0;
    double processor = 0;
};

template <typename Action>
Timing TimeOf(Action&& action) {
    const std::clock_t processorStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    action();
    const auto stop = std::chrono::steady_clock::now();
    const std::clock_t processorStop = std::clock();
    return {std::chrono::duration<double>(stop - start).count(),
            static_cast<double>(processorStop - processorStart) / CLOCKS_PER_SEC};
}

// Best and median of each kind of time over the runs of one program.
struct Summary {
    double bestWall;
    double medianWall;
    double bestProcessor;
    double medianProcessor;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Summary Summarize(const std::vector<Timing>& timings) {
    std::vector<double> wall;
    std::vector<double> processor;
    for (const Timing& timing : timings) {
        wall.push_back(timing.wall);
        processor.push_back(timing.processor);
    }
    return {*std::min_element(wall.begin(), wall.end()), Median(wall),
            *std::min_element(processor.begin(), processor.end()), Median(processor)};
}

// A folder for the temporary files that is removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = fs::temp_directory_path() / ("marrowick-bench-" + std::to_string(seed()));
            if (fs::create_directory(path_)) return;
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// Removes the files named at construction, whatever way the run ends.
class FilesRemover {
  public:
    explicit FilesRemover(std::vector<fs::path> paths) : paths_(std::move(paths)) {}
    ~FilesRemover() {
        for (const fs::path& path : paths_) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    FilesRemover(const FilesRemover&) = delete;
    FilesRemover& operator=(const FilesRemover&) = delete;

  private:
    std::vector<fs::path> paths_;
};

int Run(const Options& options) {
    std::optional<TemporaryFolder> ownFolder;
    if (!options.dir) ownFolder.emplace();
    const fs::path folder = options.dir ? *options.dir : ownFolder->Path();
    const fs::path inputPath = folder / "values.asc";
    const fs::path outputPath = folder / "prices.txt";
    const FilesRemover remover({inputPath, outputPath});

    std::cout << std::fixed;
    const std::uint64_t rows = WriteSyntheticValueFile(inputPath, options.megabytes * 1000 * 1000);
    // Reading it back keeps the whole input in the page cache for every timed run.
    const std::string input = ReadWholeFile(inputPath);

    // One untimed conversion yields the bytes and the calls the floor replays.
    RecordingFileSystem recorder(HostFileSystem());
    ConvertValueFile(inputPath.string(), outputPath.string(), kBaseUnit, recorder);
    const std::string& output = recorder.Written();
    if (ReadWholeFile(outputPath) != output)
        throw std::runtime_error("the price list file differs from the bytes written");
    const IoSchedule schedule = DesignedSchedule(input, output);
    const ScheduleCounts counts = Count(schedule);

    std::cout << std::setprecision(1) << "input:  " << static_cast<double>(input.size()) / 1e6
              << " MB, " << rows << " rows of " << SyntheticRows::kRowBytes << " bytes\n"
              << "output: " << static_cast<double>(output.size()) / 1e6 << " MB, " << rows * 12
              << " price lines, base unit " << kBaseUnit << "\n"
              << "calls per run: " << counts.reads << " reads of " << kBlockSize << " bytes, "
              << counts.writes << " writes (" << counts.fullWrites << " of " << kBlockSize
              << " bytes)\n";
    if (recorder.Schedule() != schedule || recorder.OtherReads() != 0) {
        const ScheduleCounts actual = Count(recorder.Schedule());
        std::cout << "WARNING: the conversion's own calls differ from that pattern: "
                  << actual.reads << " reads (" << recorder.OtherReads() << " not of " << kBlockSize
                  << " bytes), " << actual.writes << " writes (" << actual.fullWrites << " of "
                  << kBlockSize << " bytes)\n";
    }
    if (recorder.CharacterDeviceQueries() > 1) {
        std::cout << "WARNING: the conversion asked " << recorder.CharacterDeviceQueries()
                  << " times whether the output is a character device\n";
    }

    FileSystem& host = HostFileSystem();
    RunFloor(host, inputPath, outputPath, schedule, output);
    if (ReadWholeFile(outputPath) != output)
        throw std::runtime_error("the floor wrote other bytes than the conversion");

    std::vector<Timing> conversionTimes;
    std::vector<Timing> floorTimes;
    const auto timeConversion = [&] {
        fs::remove(outputPath);
        conversionTimes.push_back(
            TimeOf([&] { ConvertValueFile(inputPath.string(), outputPath.string(), kBaseUnit); }));
        if (fs::file_size(outputPath) != output.size())
            throw std::runtime_error("a timed conversion wrote another size");
    };
    const auto timeFloor = [&] {
        fs::remove(outputPath);
        floorTimes.push_back(
            TimeOf([&] { RunFloor(host, inputPath, outputPath, schedule, output); }));
    };
    std::cout << std::setprecision(3)
              << "run   conversion s (processor s)   floor s (processor s)\n";
    for (int run = 0; run < options.runs; ++run) {
        // Alternating the order spreads any drift of the machine over both.
        if (run % 2 == 0) {
            timeConversion();
            timeFloor();
        } else {
            timeFloor();
            timeConversion();
        }
        std::cout << std::setw(3) << run + 1 << std::setw(15) << conversionTimes.back().wall << " ("
                  << std::setw(6) << conversionTimes.back().processor << ")" << std::setw(14)
                  << floorTimes.back().wall << " (" << std::setw(6) << floorTimes.back().processor
                  << ")\n";
    }

    const Summary conversion = Summarize(conversionTimes);
    const Summary floor = Summarize(floorTimes);
    const double ratio = conversion.bestWall / floor.bestWall;
    std::cout << "conversion: " << conversion.bestWall << " s (best of " << options.runs
              << "; median " << conversion.medianWall << " s; processor time best "
              << conversion.bestProcessor << " s)\n"
              << "floor:      " << floor.bestWall << " s (best of " << options.runs << "; median "
              << floor.medianWall << " s; processor time best " << floor.bestProcessor << " s)\n"
              << std::setprecision(2) << "ratio:      " << ratio << " (goal: at most " << kGoalRatio
              << ", " << (ratio <= kGoalRatio ? "met" : "NOT met") << "; median "
              << conversion.medianWall / floor.medianWall << "; processor time "
              << conversion.bestProcessor / floor.bestProcessor << ")\n";
    return 0;
}

}  // namespace
}  // namespace marrowick::bench

int main(int argc, char** argv) {
    try {
        return marrowick::bench::Run(marrowick::bench::ParseOptions(argc, argv));
    } catch (const marrowick::ConversionFailure& failure) {
        std::cerr << "marrowick-bench-conversion: conversion failed: " << failure.Message() << "\n";
    } catch (const std::exception& failure) {
        std::cerr << "marrowick-bench-conversion: " << failure.what() << "\n";
    }
    return 1;
}
