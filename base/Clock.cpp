/*
 * Turns a deadline into a poll() timeout through the virtual now(), so a clock that overrides only
 * now() gets matching timeouts.
 */
#include "base/Clock.h"

#include <algorithm>
#include <climits>

namespace dresk {

namespace {

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace

int Clock::pollTimeoutMs(TimePoint deadline) const {
    if (deadline == TimePoint::max())
        return -1;
    const Duration wait = deadline - now();
    if (wait <= Duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    // Waits beyond INT_MAX milliseconds, about 24 days, are cut to it instead of overflowing into
    // a negative timeout.
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void Clock::addWaiter(Waiter&) {}

void Clock::removeWaiter(Waiter&) {}

Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace dresk
