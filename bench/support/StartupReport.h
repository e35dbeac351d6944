#pragma once

// How the start-up drivers report a moment: one line on standard output,
//
//     NAME MONOTONIC_NS SINCE_START_MS THREAD_CPU_MS PROCESS_CPU_MS
//
// MONOTONIC_NS is the moment on CLOCK_MONOTONIC, which a launcher reads just before it
// starts the process (bench/startup/measure.py does); SINCE_START_MS is the time since the
// kernel started the process by /proc/self/stat, which counts in clock ticks (10 ms here),
// for a look by hand. THREAD_CPU_MS is the CPU time of the window's thread (the one
// reporting) by then, PROCESS_CPU_MS that of all threads: what the window's thread waited
// for beyond its own work, other threads or other processes, shows in the difference.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace dresk::bench {

// The process's start on CLOCK_BOOTTIME, in nanoseconds; -1 when /proc cannot tell.
inline std::int64_t processStartBoottimeNs() {
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and parentheses: the fields follow the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 3 (state) comes first; the start time is field 22.
    for (int number = 3; number < 22; ++number)
        fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return -1;
    const long hz = ::sysconf(_SC_CLK_TCK);
    return static_cast<std::int64_t>(ticks) * (1'000'000'000 / hz);
}

inline std::int64_t clockNs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

inline void reportMoment(const char* name, std::int64_t monotonicNs) {
    const std::int64_t start = processStartBoottimeNs();
    // The two clocks differ by the time the machine was suspended; that offset is read now.
    const std::int64_t bootAtMoment =
        monotonicNs + (clockNs(CLOCK_BOOTTIME) - clockNs(CLOCK_MONOTONIC));
    const double sinceStartMs = start < 0 ? -1.0 : double(bootAtMoment - start) / 1e6;
    std::printf("%s %lld %.0f %.1f %.1f\n", name, static_cast<long long>(monotonicNs), sinceStartMs,
                double(clockNs(CLOCK_THREAD_CPUTIME_ID)) / 1e6,
                double(clockNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e6);
    std::fflush(stdout);
}

} // namespace dresk::bench
