// Start to first paint, and peak memory, of the builder's window beside a bare Qt 6 window: each started as
// a whole process, alternately, so that both meet the same state of the machine's caches.
//
// Usage: bench_start [rounds] [program bare-program]   (the programs default to the ones built beside)
// Each program is started with QUANDEL_EXIT_ON_FIRST_PAINT=1 and timed from its start to the line it prints
// at its first paint; wait4 gives its peak resident memory. Prints the medians of both and of the ratios of
// each round. Without a display the windows go to Qt's offscreen platform.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Start {
    double ms = 0;      // start to the first paint's line
    double peakMiB = 0; // peak resident memory
};

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_start: %s\n", what.c_str());
    std::exit(1);
}

// Starts program, waits for its first paint (30 s at most) and for its end.
Start run(const std::string& program)
{
    int out[2];
    if (pipe(out) != 0)
        fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Qt's notes about the offscreen platform would drown the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0)
        fail("can't start " + program);

    std::string line;
    bool painted = false;
    pollfd watch{out[0], POLLIN, 0};
    const auto deadline = begin + std::chrono::seconds(30);
    while (!painted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&watch, 1, int(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, size_t(got));
        painted = line.find('\n') != std::string::npos;
    }
    const auto end = std::chrono::steady_clock::now();
    close(out[0]);
    if (!painted)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(program + " didn't paint and end");
    return {std::chrono::duration<double, std::milli>(end - begin).count(), double(usage.ru_maxrss) / 1024};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string beside(const char* self, const std::string& relative)
{
    std::string dir = self;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/" + relative;
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string window = argc > 3 ? argv[2] : beside(argv[0], QUANDEL_START_WINDOW);
    const std::string bare = argc > 3 ? argv[3] : beside(argv[0], "bench_start_bare");
    if (rounds < 1)
        fail("rounds must be at least 1");
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUANDEL_EXIT_ON_FIRST_PAINT", "1", 1);

    run(window); // the first start fills the file cache for both
    run(bare);
    std::vector<double> windowMs, bareMs, windowMiB, bareMiB, timeRatio, memoryRatio;
    for (int i = 0; i < rounds; ++i) {
        // Alternating which goes first, so that neither always follows the other.
        const bool windowFirst = i % 2 == 0;
        const Start a = run(windowFirst ? window : bare);
        const Start b = run(windowFirst ? bare : window);
        const Start& w = windowFirst ? a : b;
        const Start& r = windowFirst ? b : a;
        windowMs.push_back(w.ms);
        bareMs.push_back(r.ms);
        windowMiB.push_back(w.peakMiB);
        bareMiB.push_back(r.peakMiB);
        timeRatio.push_back(w.ms / r.ms);
        memoryRatio.push_back(w.peakMiB / r.peakMiB);
    }
    std::printf("%d rounds, platform %s\n", rounds,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default");
    std::printf("%-28s %10s %12s\n", "median", "first paint", "peak memory");
    std::printf("%-28s %8.1f ms %8.1f MiB\n", "builder window", median(windowMs), median(windowMiB));
    std::printf("%-28s %8.1f ms %8.1f MiB\n", "bare Qt window", median(bareMs), median(bareMiB));
    std::printf("%-28s %10.2fx %11.2fx\n", "ratio (median of rounds)", median(timeRatio),
                median(memoryRatio));
    return 0;
}
