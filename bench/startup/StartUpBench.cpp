// Starts marrowick's real start-up and the bare Qt program in turns and
// prints, for each, the median time from process start to the first painted
// window and the median peak resident memory, then their ratios.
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
    const char* programs[] = {MARROWICK_STARTUP_PROGRAM, BARE_STARTUP_PROGRAM};
    std::vector<double> times[2];
    std::vector<long> peaks[2];

    // One unmeasured start each fills the file caches; then turns alternate
    // so that both meet the same machine load.
    for (int round = -1; round < runs; ++round) {
        for (int p = 0; p < 2; ++p) {
            Sample sample{};
            if (!Run(programs[p], sample)) {
                std::fprintf(stderr, "%s did not report its first paint\n", programs[p]);
                return 1;
            }
            if (round < 0) continue;
            times[p].push_back(sample.milliseconds);
            peaks[p].push_back(sample.peakKilobytes);
        }
    }

    const double time[2] = {Median(times[0]), Median(times[1])};
    const long peak[2] = {Median(peaks[0]), Median(peaks[1])};
    std::printf("start-up to first painted window, median of %d runs each\n", runs);
    std::printf("%-12s %12s %14s\n", "program", "time (ms)", "peak RSS (KiB)");
    std::printf("%-12s %12.1f %14ld\n", "marrowick", time[0], peak[0]);
    std::printf("%-12s %12.1f %14ld\n", "bare Qt", time[1], peak[1]);
    std::printf("ratio time   %.3f  (goal at most 1.15)\n", time[0] / time[1]);
    std::printf("ratio memory %.3f  (goal at most 1.10)\n",
                static_cast<double>(peak[0]) / static_cast<double>(peak[1]));
    return 0;
}
