// Starts marrowick's real start-up, the bare Qt program with one empty window
// and the same with one label of the main window's font, in turns, and
// prints, for each, the median time from process start to the first painted
// window and the median peak resident memory, then marrowick's ratios to both.
// Usage: marrowick-bench-startup [runs]   (default 30)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double milliseconds;
    long peakKilobytes;
};

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One start of `program`; false when it did not report its first paint.
bool Run(const char* program, Sample& sample) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Qt's notes about the environment would drown the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const long long started = Now();
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    long long painted = 0;
    long peak = 0;
    const auto at = output.find("painted ");
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "painted %lld %ld", &painted, &peak) != 2) {
        return false;
    }
    sample = {static_cast<double>(painted - started) / 1e6, peak};
    return true;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    struct Program {
        const char* name;
        const char* path;
        std::vector<double> times;
        std::vector<long> peaks;
    };
    // marrowick first; the bare window is the baseline of the goals.
    Program programs[] = {{"marrowick", MARROWICK_STARTUP_PROGRAM, {}, {}},
                          {"bare Qt", BARE_STARTUP_PROGRAM, {}, {}},
                          {"bare + label", LABEL_STARTUP_PROGRAM, {}, {}}};

    // One unmeasured start each fills the file caches; then turns alternate
    // so that all meet the same machine load.
    for (int round = -1; round < runs; ++round) {
        for (Program& program : programs) {
            Sample sample{};
            if (!Run(program.path, sample)) {
                std::fprintf(stderr, "%s did not report its first paint\n", program.path);
                return 1;
            }
            if (round < 0) continue;
            program.times.push_back(sample.milliseconds);
            program.peaks.push_back(sample.peakKilobytes);
        }
    }

    double time[3];
    long peak[3];
    std::printf("start-up to first painted window, median of %d runs each\n", runs);
    std::printf("%-14s %12s %14s\n", "program", "time (ms)", "peak RSS (KiB)");
    for (int p = 0; p < 3; ++p) {
        time[p] = Median(programs[p].times);
        peak[p] = Median(programs[p].peaks);
        std::printf("%-14s %12.1f %14ld\n", programs[p].name, time[p], peak[p]);
    }
    const auto ratio = [&](const char* against, int base, const char* goals) {
        std::printf("marrowick / %-13s time %.3f  memory %.3f%s\n", against, time[0] / time[base],
                    static_cast<double>(peak[0]) / static_cast<double>(peak[base]), goals);
    };
    ratio("bare Qt", 1, "  (goals at most 1.15 and 1.10)");
    // The part of the gap that is the font system's: loading its
    // configuration and a face, laying out and drawing text.
    ratio("bare + label", 2, "");
    return 0;
}
