#include "base/ProcessLimits.h"

#include <algorithm>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define DRESK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRESK_ADDRESS_SANITIZER 1
#endif
#endif

namespace dresk {

namespace {

// Lowers a bound to value (soft) and hardValue (hard); a bound already lower stays.
bool lower(int resource, rlim_t value, rlim_t hardValue) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_max = std::min(limit.rlim_max, hardValue);
    limit.rlim_cur = std::min(limit.rlim_max, value);
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

bool limitThisProcess(const ProcessLimits& limits) {
    bool ok = true;
    // Processor time: SIGXCPU at the bound, SIGKILL a second later should that be caught.
    if (limits.cpuSeconds > 0)
        ok = lower(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
#ifndef DRESK_ADDRESS_SANITIZER
    if (limits.memoryBytes > 0)
        ok = ok && lower(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
#endif
    if (limits.noWritesOrChildren) {
        // Nothing is written to any file, no core is dumped, and no descriptor is opened
        // beyond a few.
        ok = ok && lower(RLIMIT_FSIZE, 0, 0);
        ok = ok && lower(RLIMIT_CORE, 0, 0);
        ok = ok && lower(RLIMIT_NOFILE, 16, 16);
    }
    return ok;
}

} // namespace dresk
