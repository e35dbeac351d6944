// Times dresk-hatch as whole processes, against what it cannot do without: one spawn and wait
// of the processor per file.
//
//   hatch-timing loop KELTO CONFIG ECHO FILE...
//       the bare loop: posix_spawn + waitpid of KELTO once per FILE, with the words dresk-hatch
//       gives it, and nothing else
//   hatch-timing send ROUNDS HATCH PROFILE ECHO FILE...
//       ROUNDS rounds, each timing the bare loop and dresk-hatch -C PROFILE -e ECHO FILE...,
//       in alternating order; the journal is removed before each send, so that every round
//       is a first send
//   hatch-timing startup RUNS HATCH PROFILE ECHO FILE
//       RUNS times dresk-hatch -C PROFILE -e ECHO --dry-run FILE, and as often /bin/true
//
// Processes are started with posix_spawn, their output thrown away, and timed from before
// the spawn to the end of waitpid with the monotonic clock.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs argv to its end; its status, or -1 when it could not start. cpu, when given, gets the
// processor time (user and system) of the process and of the children it waited for.
int run(const std::vector<std::string>& argv, bool quiet, double* cpu = nullptr) {
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(error));
        return -1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpu != nullptr)
        *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double timed(const std::vector<std::string>& argv, double* cpu = nullptr) {
    const int expected = 0;
    const auto start = Clock::now();
    const int status = run(argv, true, cpu);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != expected) {
        std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), status);
        std::exit(1);
    }
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

int loop(int argc, char** argv) {
    const std::string kelto = argv[2], config = argv[3], echo = argv[4];
    for (int i = 5; i < argc; ++i)
        if (run({kelto, "-q", "-c", config, "hatch", argv[i], echo}, false) != 0)
            return 1;
    return 0;
}

int send(int argc, char** argv, const std::string& self) {
    const int rounds = std::atoi(argv[2]);
    const std::string hatch = argv[3], profile = argv[4], echo = argv[5];
    std::vector<std::string> files(argv + 6, argv + argc);
    // The loop gets the processor and configuration dresk-hatch would use: read them from
    // what dresk-hatch itself would run.
    const char* kelto = std::getenv("HATCH_TIMING_KELTO");
    const char* config = std::getenv("HATCH_TIMING_CONFIG");
    if (kelto == nullptr || config == nullptr) {
        std::fprintf(stderr, "set HATCH_TIMING_KELTO and HATCH_TIMING_CONFIG\n");
        return 2;
    }
    std::vector<std::string> loopArgv{self, "loop", kelto, config, echo};
    loopArgv.insert(loopArgv.end(), files.begin(), files.end());
    std::vector<std::string> hatchArgv{hatch, "-C", profile, "-e", echo};
    hatchArgv.insert(hatchArgv.end(), files.begin(), files.end());
    const std::string journal = profile + "/dresk.log";

    std::vector<double> bare, sent, ratios, bareCpu, sentCpu;
    for (int r = 0; r < rounds; ++r) {
        ::unlink(journal.c_str());
        double b = 0, h = 0, bc = 0, hc = 0;
        if (r % 2 == 0) {
            b = timed(loopArgv, &bc);
            h = timed(hatchArgv, &hc);
        } else {
            h = timed(hatchArgv, &hc);
            b = timed(loopArgv, &bc);
        }
        bare.push_back(b);
        sent.push_back(h);
        ratios.push_back(h / b);
        bareCpu.push_back(bc);
        sentCpu.push_back(hc);
        std::printf("round %2d: loop %.3f s (cpu %.3f s), dresk-hatch %.3f s (cpu %.3f s), "
                    "ratio %.3f\n",
                    r + 1, b, bc, h, hc, h / b);
    }
    const double n = static_cast<double>(files.size());
    std::printf("files: %zu, rounds: %d\n", files.size(), rounds);
    std::printf(
        "bare loop    median %.3f s = %.0f us a file (best %.3f s); cpu median %.0f us a file\n",
        median(bare), median(bare) / n * 1e6, *std::min_element(bare.begin(), bare.end()),
        median(bareCpu) / n * 1e6);
    std::printf(
        "dresk-hatch  median %.3f s = %.0f us a file (best %.3f s); cpu median %.0f us a file\n",
        median(sent), median(sent) / n * 1e6, *std::min_element(sent.begin(), sent.end()),
        median(sentCpu) / n * 1e6);
    std::printf("ratio of medians %.3f, of bests %.3f, of cpu medians %.3f; paired ratio median "
                "%.3f (min %.3f, max %.3f); target <= 1.15\n",
                median(sent) / median(bare),
                *std::min_element(sent.begin(), sent.end()) /
                    *std::min_element(bare.begin(), bare.end()),
                median(sentCpu) / median(bareCpu), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}

int startup(char** argv) {
    const int runs = std::atoi(argv[2]);
    const std::string hatch = argv[3], profile = argv[4], echo = argv[5], file = argv[6];
    // A first send, as the journal holds none of file: nothing is held back.
    ::unlink((profile + "/dresk.log").c_str());
    std::vector<double> dry, truth;
    for (int i = 0; i < runs; ++i) {
        dry.push_back(timed({hatch, "-C", profile, "-e", echo, "--dry-run", file}));
        truth.push_back(timed({"/bin/true"}));
    }
    const auto ms = [](double s) { return s * 1e3; };
    std::printf("runs: %d\n", runs);
    std::printf(
        "dresk-hatch --dry-run  min %.1f ms, median %.1f ms, p90 %.1f ms; target <= 50 ms\n",
        ms(*std::min_element(dry.begin(), dry.end())), ms(median(dry)), ms(quantile(dry, 0.9)));
    std::printf("/bin/true              min %.1f ms, median %.1f ms, p90 %.1f ms\n",
                ms(*std::min_element(truth.begin(), truth.end())), ms(median(truth)),
                ms(quantile(truth, 0.9)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    self[length > 0 ? length : 0] = '\0';
    if (mode == "loop" && argc > 5)
        return loop(argc, argv);
    if (mode == "send" && argc > 6)
        return send(argc, argv, self);
    if (mode == "startup" && argc == 7)
        return startup(argv);
    std::fprintf(stderr, "usage: see the head of bench/cli/hatch_timing.cpp\n");
    return 2;
}
