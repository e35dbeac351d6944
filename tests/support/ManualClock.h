#pragma once

#include "base/Clock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace dresk::test {

// A clock that stands still until the test moves it. A wait for a deadline still to come
// sleeps without end, and is woken by advance(); sleepingUntil() tells the test that the
// code under test has done all that was due and waits for a given deadline, so that the test
// knows when to move the clock, and that a move it made was seen.
class ManualClock final : public Clock {
public:
    // Far from the epoch, so that a time point taken before it means something.
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::hours(24))) : now_(start) {}

    TimePoint now() const override {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    int pollTimeoutMs(TimePoint deadline) const override {
        const std::lock_guard lock(mutex_);
        if (deadline <= now_)
            return 0;
        sleepingAt_ = now_;
        sleepingUntil_ = deadline;
        return -1;
    }

    void addWaiter(Waiter& waiter) override {
        const std::lock_guard lock(mutex_);
        waiters_.push_back(&waiter);
    }
    void removeWaiter(Waiter& waiter) override {
        const std::lock_guard lock(mutex_);
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), &waiter), waiters_.end());
    }

    // Moves the time on, and wakes every waiter.
    void advance(Duration by) {
        const std::lock_guard lock(mutex_);
        now_ += by;
        for (Waiter* waiter : waiters_)
            waiter->timeMoved();
    }

    // True when the last wait began at the present time, with nothing due before deadline
    // (TimePoint::max(): nothing due at all).
    bool sleepingUntil(TimePoint deadline) const {
        const std::lock_guard lock(mutex_);
        return sleepingAt_ == now_ && sleepingUntil_ == deadline;
    }
    // The same, deadline counted from now.
    bool sleepingFor(Duration wait) const {
        const std::lock_guard lock(mutex_);
        return sleepingAt_ == now_ && sleepingUntil_ == now_ + wait;
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_;
    mutable TimePoint sleepingAt_{};
    mutable TimePoint sleepingUntil_{};
    std::vector<Waiter*> waiters_;
};

} // namespace dresk::test
