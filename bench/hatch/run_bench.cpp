// What a processor run costs on top of starting and reaping the process: runProcess must
// stay within 1.10x of the bare posix_spawn + waitpid loop.

#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hatch/ProcessRunner.h"

extern char** environ;

namespace {

constexpr const char* kTrue = "/bin/true";

bool bareSpawnWait() {
    static char* const argv[] = {const_cast<char*>(kTrue), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, kTrue, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    benchmark::DoNotOptimize(status);
    return true;
}

bool runTrue() {
    static const std::vector<std::string> argv = {kTrue};
    // A real run always names a working directory, so the chdir is part of the cost.
    static const std::string cwd = std::filesystem::current_path().string();
    const dresk::RunResult result = dresk::runProcess(argv, cwd);
    benchmark::DoNotOptimize(result);
    return result.succeeded();
}

void BM_BareSpawnWait(benchmark::State& state) {
    for (auto _ : state) {
        if (!bareSpawnWait()) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
    }
}
BENCHMARK(BM_BareSpawnWait)->UseRealTime();

void BM_RunProcess(benchmark::State& state) {
    for (auto _ : state) {
        if (!runTrue()) {
            state.SkipWithError("run failed");
            break;
        }
    }
}
BENCHMARK(BM_RunProcess)->UseRealTime();

// Both in every iteration: on a shared machine the load drifts between two separate
// benchmarks, but hits both halves of a pair alike, so the ratio counter is the steadier
// figure. The order alternates so that neither half always follows the other's child.
void BM_PairedBareAndRun(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration run{};
    bool bareFirst = true;
    for (auto _ : state) {
        bool ok = true;
        for (int half = 0; half < 2; ++half) {
            const bool doBare = (half == 0) == bareFirst;
            const auto start = Clock::now();
            ok = (doBare ? bareSpawnWait() : runTrue()) && ok;
            (doBare ? bare : run) += Clock::now() - start;
        }
        if (!ok) {
            state.SkipWithError("spawn failed");
            break;
        }
        bareFirst = !bareFirst;
    }
    if (bare.count() > 0) {
        state.counters["run_over_bare"] =
            static_cast<double>(run.count()) / static_cast<double>(bare.count());
    }
}
BENCHMARK(BM_PairedBareAndRun)->UseRealTime();

} // namespace
